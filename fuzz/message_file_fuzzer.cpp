// The reference skrim's message files, as found in an inbox: any bytes may be there.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "skrim/message_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto header = skrim::decode_header(bytes);
    const auto message = skrim::decode_message(bytes);

    if (header) {
        FUZZ_CHECK(header->header_size <= skrim::max_header_size);
        FUZZ_CHECK(header->body_size <= skrim::max_body_size);
        // The spool reads a header from the file's first max_header_size bytes alone.
        FUZZ_CHECK(skrim::decode_header(bytes.substr(0, skrim::max_header_size)) == header);
        FUZZ_CHECK(message.has_value() == (header->header_size + header->body_size == size));
    }
    if (message) {
        FUZZ_CHECK(header.has_value());
        FUZZ_CHECK(header->sender == message->sender && header->deferred == message->deferred);
        FUZZ_CHECK(header->body_size == message->body.size());
        // A message has exactly one encoding, so what was read is what would be written.
        FUZZ_CHECK(skrim::encode_message(*message) == bytes);
    }
    return 0;
}
