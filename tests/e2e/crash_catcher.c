/* Preloaded into every program an end-to-end case starts (LD_PRELOAD), the shell and the
 * engine's web and network processes above all: a process that dies of a fatal signal writes
 * a report into $DORVATAK_CRASH_DIR first, with its backtrace as gdb reads it from the living
 * process, so that the case fails and says where.
 *
 * Why not core files: where the kernel writes a core is the machine's one global setting
 * (kernel.core_pattern), which a test may not change; a desktop machine usually pipes cores
 * to systemd-coredump or apport, out of reach of the sandbox. A handler in the process itself
 * works whatever that setting is. Once the report is written the handler restores the
 * default action and raises the signal again, so the process still ends by that signal (and
 * the kernel still writes a core where it is set up to).
 *
 * The handler runs in a process that may be broken anywhere (a heap lock held, say), so it
 * uses only system calls: the file names and gdb's command line are laid out in advance, and
 * gdb is started with vfork, which runs no fork handlers. */
#define _GNU_SOURCE
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define PATH_SIZE 4096
#define ENV_SLOTS 512
#define GDB_SECONDS 90

static const int fatal_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

static char crash_dir[PATH_SIZE];
static char gdb_path[] = "/usr/bin/gdb";
static char* gdb_environment[ENV_SLOTS];
static atomic_int handling;
static char alternate_stack[64 * 1024];

static void put(int fd, const char* text) {
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t written = write(fd, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        left -= (size_t)written;
    }
}

/* A number in decimal, or in hexadecimal with a 0x prefix, into `out` (at least 24 bytes). */
static const char* number(unsigned long value, int hex, char* out) {
    char digits[24];
    int count = 0;
    const unsigned long base = hex ? 16 : 10;
    do {
        digits[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0);
    char* p = out;
    if (hex) {
        *p++ = '0';
        *p++ = 'x';
    }
    while (count > 0) *p++ = digits[--count];
    *p = '\0';
    return out;
}

static void append(char* buffer, size_t size, const char* text) {
    size_t used = strlen(buffer);
    size_t length = strlen(text);
    if (used + length + 1 > size) length = size - used - 1;
    memcpy(buffer + used, text, length);
    buffer[used + length] = '\0';
}

static void copy_file(int fd, const char* path) {
    int source = open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0) return;
    char chunk[512];
    ssize_t got;
    while ((got = read(source, chunk, sizeof chunk)) > 0) {
        chunk[got] = '\0';
        for (ssize_t i = 0; i < got; i++)
            if (chunk[i] == '\0' || chunk[i] == '\n') chunk[i] = ' ';
        put(fd, chunk);
        if (got < (ssize_t)sizeof chunk - 1) break;
    }
    close(source);
}

/* gdb on this very process: the backtrace of the thread that took the signal, then one line
 * for every thread. */
static void run_gdb(int fd, pid_t pid, pid_t tid) {
    if (access(gdb_path, X_OK) != 0) {
        put(fd, "(no gdb on this machine for a symbolic backtrace)\n");
        return;
    }
    char pid_text[24], tid_text[24];
    number((unsigned long)pid, 0, pid_text);
    number((unsigned long)tid, 0, tid_text);
    char select_thread[256] = "python [t.switch() for t in gdb.selected_inferior().threads() if t.ptid[1] == ";
    append(select_thread, sizeof select_thread, tid_text);
    append(select_thread, sizeof select_thread, "]");
    char* argv[] = {gdb_path, "-nx",         "-batch", "-p",    pid_text, "-ex",          "set pagination off",
                    "-ex",    select_thread, "-ex",    "bt 64", "-ex",    "info threads", NULL};
    /* Without Yama's restriction this changes nothing; with it, gdb may attach to its parent. */
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    pid_t child = vfork();
    if (child == 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        execve(gdb_path, argv, gdb_environment);
        _exit(127);
    }
    if (child < 0) return;
    struct timespec pause = {0, 100 * 1000 * 1000};
    for (int tick = 0; tick < GDB_SECONDS * 10; tick++) {
        pid_t done = waitpid(child, NULL, WNOHANG | __WALL);
        if (done == child || (done < 0 && errno != EINTR)) return;
        nanosleep(&pause, NULL);
    }
    put(fd, "(gdb did not finish; stopped)\n");
    kill(child, SIGKILL);
    waitpid(child, NULL, __WALL);
}

static void on_fatal_signal(int signal_number, siginfo_t* info, void* context) {
    (void)context;
    int expected = 0;
    if (atomic_compare_exchange_strong(&handling, &expected, 1)) {
        const pid_t pid = getpid();
        const pid_t tid = (pid_t)syscall(SYS_gettid);
        char path[PATH_SIZE + 64], text[24];
        path[0] = '\0';
        append(path, sizeof path, crash_dir);
        append(path, sizeof path, "/");
        append(path, sizeof path, number((unsigned long)pid, 0, text));
        append(path, sizeof path, ".crash");
        int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            put(fd, "pid ");
            put(fd, number((unsigned long)pid, 0, text));
            put(fd, " thread ");
            put(fd, number((unsigned long)tid, 0, text));
            put(fd, " signal ");
            put(fd, number((unsigned long)signal_number, 0, text));
            put(fd, " code ");
            put(fd, number((unsigned long)(long)info->si_code, 0, text));
            put(fd, " address ");
            put(fd, number((unsigned long)info->si_addr, 1, text));
            if (info->si_code <= 0) {  // sent by a process rather than raised by a fault
                put(fd, " sender ");
                put(fd, number((unsigned long)info->si_pid, 0, text));
            }
            put(fd, "\ncommand ");
            copy_file(fd, "/proc/self/cmdline");
            put(fd, "\n--- raw backtrace\n");
            void* frames[64];
            backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
            put(fd, "--- gdb\n");
            run_gdb(fd, pid, tid);
            put(fd, "--- end\n");
            close(fd);
        }
    }
    /* Ends the process by the same signal: pending while this handler runs, delivered with the
     * default action as it returns (a fault is raised once more by the instruction itself). */
    struct sigaction fallback;
    memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigaction(signal_number, &fallback, NULL);
    raise(signal_number);
}

__attribute__((constructor)) static void install_crash_catcher(void) {
    const char* dir = getenv("DORVATAK_CRASH_DIR");
    if (!dir || !*dir || strlen(dir) >= sizeof crash_dir) return;
    strcpy(crash_dir, dir);
    /* gdb gets the environment without this library. */
    extern char** environ;
    int slot = 0;
    for (char** entry = environ; entry && *entry && slot < ENV_SLOTS - 1; entry++)
        if (strncmp(*entry, "LD_PRELOAD=", 11) != 0) gdb_environment[slot++] = *entry;
    gdb_environment[slot] = NULL;
    /* The first backtrace() loads the unwinder, which must not happen inside the handler. */
    void* frame[1];
    backtrace(frame, 1);
    /* A stack overflow on the main thread still reaches the handler. */
    stack_t stack = {.ss_sp = alternate_stack, .ss_size = sizeof alternate_stack, .ss_flags = 0};
    sigaltstack(&stack, NULL);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; i++) {
        struct sigaction previous;
        /* A program that chose its own action for a signal keeps it. */
        if (sigaction(fatal_signals[i], NULL, &previous) == 0 && previous.sa_handler != SIG_DFL) continue;
        sigaction(fatal_signals[i], &action, NULL);
    }
}
