#include "command_line.hpp"
#include "skrim/os/processes.hpp"

int main(int argc, char** argv) {
    // Without its standard streams held there is nowhere to say why.
    if (!skrim::prepare_process()) {
        return 1;
    }
    return skrim::run_command_line(argc, argv);
}
