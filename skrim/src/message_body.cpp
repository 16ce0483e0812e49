#include "skrim/message_body.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "foundation/read_all.hpp"
#include "foundation/write_all.hpp"
#include "skrim/errors.hpp"
#include "skrim/message_file.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

Result<MessageBody> MessageBody::read_from(NativeHandle input, const TrustedDir& spill_dir) {
    // Read a chunk at a time, so a short body, the most common, touches little memory; one byte
    // more than a piece tells a body that fits from one that goes on.
    std::array<char, 65536> chunk;
    std::string bytes;
    for (;;) {
        const std::size_t want = std::min(chunk.size(), body_piece + 1 - bytes.size());
        const Result<std::size_t> got = foundation::read_up_to(input, chunk.data(), want);
        if (!got) {
            return got.error();
        }
        bytes.append(chunk.data(), *got);
        if (*got < want) {
            return MessageBody(std::move(bytes));
        }
        if (bytes.size() > body_piece) {
            break;
        }
        // Longer than a chunk: the piece's memory at once, not a copy at every doubling.
        bytes.reserve(body_piece + 1);
    }
    MessageBody body;
    TemporaryFile& spill =
        body.spill_.emplace(create_unique_at(spill_dir, ".incoming-", "", spill_dir.path()));
    const std::string shown = (spill_dir.path() / spill.name()).string();
    for (;;) {
        if (body.size_ + bytes.size() > max_body_size) {
            return ErrorCode::of(Failure::too_large);
        }
        if (const Result<void> written = foundation::write_all(spill.handle(), bytes); !written) {
            throw_system_error("cannot write " + shown, written.error());
        }
        body.size_ += bytes.size();
        if (bytes.size() < body_piece) {
            return body;
        }
        // The rest a piece at a time, in the memory the first one took.
        bytes.resize(body_piece);
        const Result<std::size_t> got = foundation::read_up_to(input, bytes.data(), body_piece);
        if (!got) {
            return got.error();
        }
        bytes.resize(*got);
    }
}

Result<void> MessageBody::write_after(std::string_view header, NativeHandle out) const {
    if (!spill_) {
        std::string whole;
        whole.reserve(header.size() + bytes_.size());
        whole.append(header).append(bytes_);
        return foundation::write_all(out, whole);
    }
    if (Result<void> written = foundation::write_all(out, header); !written) {
        return written;
    }
    std::string buffer(std::min(size_, body_piece), '\0');
    for (std::size_t copied = 0; copied < size_;) {
        const std::size_t take = std::min(buffer.size(), size_ - copied);
        if (Result<void> read = foundation::read_exactly_at(spill_->handle(), buffer.data(), take,
                                                            static_cast<std::int64_t>(copied));
            !read) {
            return read;
        }
        if (Result<void> written =
                foundation::write_all(out, std::string_view(buffer.data(), take));
            !written) {
            return written;
        }
        copied += take;
    }
    return {};
}

}  // namespace skrim
