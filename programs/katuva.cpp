// KATUVA: appends DIR-style listings of folders and FAT images to the analysers' listing file.
#include "katuva/katuva.h"

int main(int argc, char** argv) {
  return katuva::katuvaMain(argc, argv);
}
