// KATUVB: the catalogue analyser with its records in memory.
#include "catalog/run.h"
#include "console/terminal.h"

int main(int argc, char** argv) {
  return console::terminalMain(
      argc, argv, {"katuvb", "analyse a catalogue of disk listings (in-memory edition)"},
      catalog::runAnalyser);
}
