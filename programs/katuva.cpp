// KATUVA: appends DIR-style listings of folders and disk images to the analysers' listing file.
#include "katuva/cli.h"

int main(int argc, char** argv) {
  return katuva::katuvaMain(argc, argv);
}
