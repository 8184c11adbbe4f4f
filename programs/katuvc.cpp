// KATUVC: the catalogue analyser with its records in a work file.
#include "catalog/run.h"
#include "console/terminal.h"

int main(int argc, char** argv) {
  return console::terminalMain(
      argc, argv, {"katuvc", "analyse a catalogue of disk listings (work-file edition)"},
      catalog::runAnalyser);
}
