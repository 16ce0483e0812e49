// The skrim the fixtures' own tests run: it shows what a run gave it. With "extra-handles" it
// lists its descriptors above 2, one a line (none when it inherited only its standard streams);
// as "poll flood STREAM..." it writes more than a pipe holds to each stream named (stdout or
// stderr), in that order, and exits, as a poll that logs much before it registers; with anything
// else it prints its environment, one NAME=VALUE a line, as env(1) does.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

extern "C" {
extern char** environ;  // NOLINT(readability-redundant-declaration): as glibc's, when it has one
}

namespace {

void write_text(const std::string& text, int fd = 1) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "extra-handles") == 0) {
        for (int fd = 3; fd < 65536; ++fd) {
            if (::fcntl(fd, F_GETFD) != -1) {
                write_text(std::to_string(fd) + "\n");
            }
        }
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "poll") == 0 && std::strcmp(argv[2], "flood") == 0) {
        for (int stream = 3; stream < argc; ++stream) {
            // The line the fixtures' tests expect, 1 MiB of it.
            const std::string line = std::string(argv[stream]) + " flooded before registering\n";
            std::string flood;
            while (flood.size() < (std::size_t{1} << 20)) {
                flood += line;
            }
            write_text(flood, std::strcmp(argv[stream], "stderr") == 0 ? 2 : 1);
        }
        return 0;
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        write_text(std::string(*entry) + "\n");
    }
    return 0;
}
