// The least a second launch can cost: a program that links the C library alone and sends the
// running copy the same hand-over message the shell's second copy sends (the working
// directory, two zero bytes, the program's path). The relaunch benchmark times it beside the
// shell's own program, whose second copy first loads GTK and WebKit; the difference is what a
// front process that hands over before loading them would save.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    (void)argc;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime) return 1;
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    if (snprintf(address.sun_path, sizeof address.sun_path, "%s/com.dorvatak.app/si.sock", runtime) >=
        (int)sizeof address.sun_path) {
        return 1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) return 1;
    char message[8192];
    if (!getcwd(message, 4096)) return 1;
    size_t length = strlen(message);
    message[length++] = '\0';
    message[length++] = '\0';
    const size_t path = strlen(argv[0]);
    if (length + path > sizeof message) return 1;
    memcpy(message + length, argv[0], path);
    length += path;
    const int sent = send(fd, message, length, MSG_NOSIGNAL) == (ssize_t)length;
    close(fd);
    return sent ? 0 : 1;
}
