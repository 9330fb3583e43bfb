#!/usr/bin/env python3
"""The harness itself: a case fails when one of its processes dies of a signal that the case
did not send, and says which process and where it was; what a case ends on purpose is no
failure.

Each scenario is a case of its own (named scenario_*) that this module runs as a test program
of its own, in the same sandbox, and whose outcome it reads as ctest would.
"""
import os
import signal
import subprocess
import sys

from harness import (Session, check, main, send_signal, start_with_app, terminate, wait_until)


def web_processes(shell_pid):
    try:
        children = open(f"/proc/{shell_pid}/task/{shell_pid}/children").read().split()
    except OSError:
        return []
    # The kernel keeps 15 characters of a command name.
    return [int(p) for p in children if open(f"/proc/{p}/comm").read().strip() == "WebKitWebProcess"[:15]]


def outsider_sends(pid, number):
    # Another program's signal, as the kernel or a stray `kill` would send it: not the case's.
    subprocess.run(["kill", f"-{signal.Signals(number).name[3:]}", str(pid)], check=True)


def case_scenario_a_web_process_dies_of_a_fault():
    with Session() as s:
        server, shell, window = start_with_app(s)
        pid = wait_until(lambda: web_processes(shell.pid), 10, what="the web process")[0]
        outsider_sends(pid, signal.SIGSEGV)
        server.wait_loaded(2, timeout=60)
        terminate(shell)


def case_scenario_the_shell_dies_of_a_fault():
    with Session() as s:
        _, shell, _ = start_with_app(s)
        outsider_sends(shell.pid, signal.SIGABRT)
        shell.wait(60)


def case_scenario_the_shell_is_killed_by_an_outsider():
    with Session() as s:
        _, shell, _ = start_with_app(s)
        outsider_sends(shell.pid, signal.SIGKILL)
        shell.wait(30)


def case_scenario_what_the_case_ends_on_purpose():
    with Session() as s:
        server, shell, window = start_with_app(s)
        pid = wait_until(lambda: web_processes(shell.pid), 10, what="the web process")[0]
        send_signal(pid, signal.SIGSEGV)
        server.wait_loaded(2, timeout=60)
        shell.kill()
        shell.wait()
        # A second copy that the case ends at once, and one the harness ends at the session's
        # end; their engine's processes are left to end on their own.
        wait_until(lambda: not s.window_ids(visible=False), 10, what="the killed copy's window to go")
        shell = s.launch()
        s.find_window()
        server.wait_loaded(3)
        status, _, _ = terminate(shell)
        check(status == 0, f"exit status {status}")
        s.launch()
        s.find_window()
        server.wait_loaded(4)


SCENARIOS = [
    # scenario, fails, what its standard error must say
    ("a_web_process_dies_of_a_fault", True,
     ["died of SIGSEGV", "WebKitWebProcess", "--- raw backtrace", "--- gdb", "<signal handler called>"]),
    ("the_shell_dies_of_a_fault", True,
     ["died of SIGABRT", "dorvatak", "<signal handler called>", "the shell (pid"]),
    ("the_shell_is_killed_by_an_outsider", True, ["the shell (pid", "died of SIGKILL, which the case did not send"]),
    ("what_the_case_ends_on_purpose", False, []),
]


def case_deaths_by_signal_fail_the_case_and_say_where():
    outcomes = []
    for name, fails, said in SCENARIOS:
        result = subprocess.run([sys.executable, "-u", __file__, "scenario_" + name], capture_output=True, text=True,
                                timeout=200)
        failed = result.returncode != 0
        missing = [text for text in said if text not in result.stderr]
        if failed != fails or missing:
            outcomes.append(f"{name}: exit {result.returncode}, missing {missing}; stderr {result.stderr[-3000:]!r}")
    check(not outcomes, "\n".join(outcomes))


if __name__ == "__main__":
    main(globals())
