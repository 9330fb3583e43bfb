// The program a launcher starts. While a copy is running, all a launch has to do is hand
// its command line over, and loading the toolkit and the web engine would cost it most of
// its time: the dynamic loader binds their symbols before main() runs. So this program
// links neither. It offers the launch to a running copy and, when none takes it, becomes
// the full shell (same process, arguments and environment), which offers it once more
// before it claims the rendezvous, so that a copy started in between is still found. A
// request for the versions is never handed over: the shell answers it itself, since it asks
// about this installation's shell and engine, not about a copy started earlier.
#include <cstdio>
#include <string>
#include <vector>

#include "config/bundle_identifier.hpp"
#include "front/shell_program.hpp"
#include "platform/posix/launch_environment.hpp"
#include "platform/posix/rendezvous_client.hpp"
#include "single_instance/hand_over_message.hpp"
#include "single_instance/rendezvous_location.hpp"
#include "startup/command_line.hpp"
#include "text/texts.hpp"

int main(int argc, char** argv) {
    using namespace dorvatak;
    const std::vector<std::string> arguments(argv, argv + argc);
    if (launch_request(arguments) == LaunchRequest::version) return front::become_shell(argv);
    const std::string socket_path = single_instance::rendezvous_socket_path(
        posix::runtime_directory(), config::bundle_identifier, posix::make_private_directory);
    const std::string message = single_instance::encode_hand_over(posix::working_directory().value_or(""), arguments,
                                                                  posix::launch_token().value_or(""));
    const auto outcome = posix::hand_over(socket_path, message);
    if (outcome == desktop::HandOverOutcome::delivered) return 0;
    // A copy that took the launch and may still act on it late: a second copy of the shell
    // would hand the same launch over once more.
    if (outcome == desktop::HandOverOutcome::unanswered) {
        std::fprintf(stderr, "%s\n", std::string(text::text(text::Key::second_launch_unanswered)).c_str());
        return front::startup_failure_status;
    }
    return front::become_shell(argv);
}
