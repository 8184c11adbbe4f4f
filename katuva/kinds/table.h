// The table of source kinds, one line a kind, tried from the top. SOURCE_KIND(Id, "name") stands
// for the test kinds::testId and the reader kinds::readId, defined in the kind's own file in
// katuva/kinds/ (see katuva/kinds.h). Included only by katuva/kinds.h and katuva/kinds.cpp.
// clang-format off
SOURCE_KIND(Folder, "folder")            // a host folder and every folder below it
SOURCE_KIND(ImageDisk, "imagedisk")      // "IMD " at byte 0
SOURCE_KIND(TeleDisk, "teledisk")        // "TD\0" or "td\0" at byte 0 (libdsk.cpp, dsktrans)
SOURCE_KIND(CopyQm, "copyqm")            // "CQ\x14" at byte 0 (libdsk.cpp, dsktrans)
SOURCE_KIND(Apridisk, "apridisk")        // "ACT Apricot disk image\x1a\x04" (libdsk.cpp)
SOURCE_KIND(Cfi, "cfi")                  // a file named *.cfi, no FAT boot sector (libdsk.cpp)
SOURCE_KIND(Iso9660, "iso9660")          // "CD001" at byte 32769 (iso9660.cpp)
SOURCE_KIND(Zip, "zip")                  // "PK\3\4" or "PK\5\6" at byte 0 (archive.cpp, libarchive)
SOURCE_KIND(Partitioned, "partitioned")  // an MBR or GPT partition table (libblkid)
SOURCE_KIND(Fat, "fat")                  // a FAT image or block device (fat.cpp)
// clang-format on
