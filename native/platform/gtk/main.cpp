// korvel: the desktop program. One instance per user; a later launch hands its
// arguments to the running one, which brings its window forward.
#include "gtk/program.hpp"

int main(int argc, char** argv) { return korvel::gtk::run_desktop_program(argc, argv); }
