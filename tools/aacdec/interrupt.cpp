// SPDX-License-Identifier: GPL-2.0-or-later
#include "interrupt.h"

#include <csignal>
#include <cstring>

namespace {

// The one piece of state a signal handler may share with the program.
volatile sig_atomic_t g_signal = 0;

void on_signal(int sig)
{
    g_signal = sig;
}

} // namespace

void interrupt_install()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND; // the next one takes the default action
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int interrupt_signal()
{
    return g_signal;
}
