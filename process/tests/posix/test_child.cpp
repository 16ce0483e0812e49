// A child program for the process-layer tests: argv[1] picks what it does.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "posix/signal_state.hpp"

namespace {

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void write_text(int fd, const char* text) {
    write_all(fd, text, strlen(text));
}

// Reads standard input to its end, copying it to out_fd unless that is -1. Returns the count.
long long read_stdin(int out_fd) {
    // A parent that never closes our stdin must fail the test, not hang it.
    alarm(30);
    char buffer[65536];
    long long total = 0;
    for (;;) {
        ssize_t count = read(0, buffer, sizeof buffer);
        if (count == 0) {
            return total;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        total += count;
        if (out_fd >= 0) {
            write_all(out_fd, buffer, static_cast<size_t>(count));
        }
    }
}

// Byte i of the flood pattern on a stream; the two streams differ so a mix-up shows.
char flood_byte(long long i, int stream) {
    return static_cast<char>('a' + (i + stream) % 26);
}

void flood(long long size) {
    char chunk[4096];
    for (long long done = 0; done < size;) {
        long long count = size - done < 4096 ? size - done : 4096;
        for (int stream = 1; stream <= 2; ++stream) {
            for (long long i = 0; i < count; ++i) {
                chunk[i] = flood_byte(done + i, stream);
            }
            write_all(stream, chunk, static_cast<size_t>(count));
        }
        done += count;
    }
}

void print_signal_state() {
    char line[4096];
    format_signal_state(line, sizeof line);
    write_text(1, line);
}

void list_fds() {
    char line[64];
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) {
        max = 65536;
    }
    bool first = true;
    for (int fd = 0; fd < max; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            snprintf(line, sizeof line, first ? "%d" : " %d", fd);
            write_text(1, line);
            first = false;
        }
    }
}

void describe_stdin() {
    struct stat info;
    char line[128];
    if (fstat(0, &info) != 0) {
        snprintf(line, sizeof line, "closed");
    } else {
        snprintf(line, sizeof line, "%s %llu:%llu", S_ISFIFO(info.st_mode) ? "fifo" : "other",
                 static_cast<unsigned long long>(info.st_dev),
                 static_cast<unsigned long long>(info.st_ino));
    }
    write_text(1, line);
}

// Writes into a pipe nobody reads: with default handling SIGPIPE ends the process.
int write_to_broken_pipe() {
    int ends[2];
    if (pipe(ends) != 0) {
        return 3;
    }
    close(ends[0]);
    const ssize_t written = write(ends[1], "x", 1);
    write_text(2, written < 0 && errno == EPIPE ? "survived EPIPE\n" : "write did not fail\n");
    return 4;
}

void sleep_ms(long ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Leaves a grandchild that holds our stdout open for a while, reports its pid on stderr, then
// sleeps itself, or exits at once when asked "then-exit".
int keep_stdout_in_grandchild(const char* then) {
    pid_t grandchild = fork();
    if (grandchild < 0) {
        return 3;
    }
    if (grandchild == 0) {
        sleep_ms(30000);
        _exit(0);
    }
    char line[32];
    snprintf(line, sizeof line, "%d\n", static_cast<int>(grandchild));
    write_text(2, line);
    write_text(1, "x");
    if (strcmp(then, "then-exit") != 0) {
        sleep_ms(60000);
    }
    return 0;
}

int usage() {
    write_text(2, "usage: test_child MODE [ARGS]\n");
    return 2;
}

// What the child does: argv[1] names the mode, argv[2] (or "") is its value, and a mode may
// read further arguments.
struct Mode {
    const char* name;
    int (*run)(const char* value, int argc, char** argv);
};

const Mode modes[] = {
    {"exit", [](const char* value, int, char**) { return atoi(value); }},
    {"echo-stdin",
     [](const char*, int, char**) {
         const long long count = read_stdin(1);
         write_text(2, "echoed\n");
         return count < 0 ? 1 : 0;
     }},
    {"count-stdin",
     [](const char*, int, char**) {
         char line[32];
         snprintf(line, sizeof line, "%lld", read_stdin(-1));
         write_text(1, line);
         return 0;
     }},
    {"flood",
     [](const char* value, int, char**) {
         flood(atoll(value));
         return 0;
     }},
    // write STDOUT_BYTES STDERR_BYTES
    {"write",
     [](const char* value, int argc, char** argv) {
         write_text(1, value);
         write_text(2, argc > 3 ? argv[3] : "");
         return 0;
     }},
    {"raise",
     [](const char* value, int, char**) {
         kill(getpid(), atoi(value));
         write_text(2, "still alive after the signal\n");
         return 99;
     }},
    {"signal-state",
     [](const char*, int, char**) {
         print_signal_state();
         return 0;
     }},
    {"broken-pipe", [](const char*, int, char**) { return write_to_broken_pipe(); }},
    // env NAME...
    {"env",
     [](const char*, int argc, char** argv) {
         for (int i = 2; i < argc; ++i) {
             const char* found = getenv(argv[i]);
             write_text(1, argv[i]);
             write_text(1, found != nullptr ? "=" : " unset");
             write_text(1, found != nullptr ? found : "");
             write_text(1, "\n");
         }
         return 0;
     }},
    {"list-fds",
     [](const char*, int, char**) {
         list_fds();
         return 0;
     }},
    {"describe-stdin",
     [](const char*, int, char**) {
         describe_stdin();
         return 0;
     }},
    {"sleep",
     [](const char* value, int, char**) {
         sleep_ms(atol(value));
         return 0;
     }},
    // write-then-sleep STDOUT_BYTES STDERR_BYTES MS
    {"write-then-sleep",
     [](const char* value, int argc, char** argv) {
         write_text(1, value);
         write_text(2, argc > 3 ? argv[3] : "");
         sleep_ms(argc > 4 ? atol(argv[4]) : 0);
         return 0;
     }},
    {"keep-stdout-in-grandchild",
     [](const char* value, int, char**) { return keep_stdout_in_grandchild(value); }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    const char* value = argc > 2 ? argv[2] : "";
    for (const Mode& mode : modes) {
        if (strcmp(argv[1], mode.name) == 0) {
            return mode.run(value, argc, argv);
        }
    }
    return usage();
}
