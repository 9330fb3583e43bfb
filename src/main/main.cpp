#include "core/startup/shell.hpp"

int main() { dorvatak::run(); }
