// The table of source kinds, one line a kind, tried from the top. SOURCE_KIND(Id, "name") stands
// for the test kinds::testId and the reader kinds::readId, defined in the kind's own file in
// katuva/kinds/ (see katuva/kinds.h). Included only by katuva/kinds.h and katuva/kinds.cpp.
// clang-format off
SOURCE_KIND(Folder, "folder")            // a host folder: its top level
SOURCE_KIND(ImageDisk, "imagedisk")      // "IMD " at byte 0
SOURCE_KIND(TeleDisk, "teledisk")        // "TD\0" or "td\0" at byte 0 (libdsk.cpp, dsktrans)
SOURCE_KIND(CopyQm, "copyqm")            // "CQ\x14" at byte 0 (libdsk.cpp, dsktrans)
SOURCE_KIND(Apridisk, "apridisk")        // "ACT Apricot disk image\x1a\x04" (libdsk.cpp)
SOURCE_KIND(Cfi, "cfi")                  // a file named *.cfi (libdsk.cpp, dsktrans)
SOURCE_KIND(Iso9660, "iso9660")          // "CD001" at byte 32769 (archive.cpp, libarchive)
SOURCE_KIND(Zip, "zip")                  // "PK\3\4" or "PK\5\6" at byte 0 (archive.cpp)
SOURCE_KIND(Partitioned, "partitioned")  // an MBR or GPT partition table (libblkid)
SOURCE_KIND(Fat, "fat")                  // a FAT image or block device, read by mdir
// clang-format on
