// The table of source kinds, one line a kind, tried from the top. SOURCE_KIND(Id, "name") stands
// for the test kinds::testId and the reader kinds::readId, defined in the kind's own file in
// katuva/kinds/ (see katuva/kinds.h). Included only by katuva/kinds.h and katuva/kinds.cpp.
// Kinds known by a mark come first; those that go by a size or by any regular file come last.
// clang-format off
SOURCE_KIND(Folder, "folder")            // a host folder and every folder below it
SOURCE_KIND(ImageDisk, "imagedisk")      // "IMD " at byte 0
SOURCE_KIND(TeleDisk, "teledisk")        // "TD\0" or "td\0" at byte 0 (libdsk.cpp, dsktrans)
SOURCE_KIND(CopyQm, "copyqm")            // "CQ\x14" at byte 0 (libdsk.cpp, dsktrans)
SOURCE_KIND(Apridisk, "apridisk")        // "ACT Apricot disk image\x1a\x04" (libdsk.cpp)
SOURCE_KIND(Cfi, "cfi")                  // a file named *.cfi, no FAT boot sector (libdsk.cpp)
SOURCE_KIND(CpcDsk, "dsk")               // "MV - CPC" at byte 0 (libdsk_images.cpp, dsktrans)
SOURCE_KIND(ExtendedDsk, "edsk")         // "EXTENDED CPC DSK" at byte 0 (libdsk_images.cpp)
SOURCE_KIND(Ldbs, "ldbs")                // "LBS\x01" at byte 0 (libdsk_images.cpp)
SOURCE_KIND(Qrst, "qrst")                // "QRST\0" at byte 0 (libdsk_images.cpp)
SOURCE_KIND(Ydsk, "ydsk")                // "<CPM_Disk>" at byte 0 (libdsk_images.cpp)
SOURCE_KIND(Sap, "sap")                  // "SYSTEME D'ARCHIVAGE PUKALL" at byte 1 (libdsk_images)
SOURCE_KIND(Myz80, "myz80")              // 256 bytes 0xE5 at byte 0 (libdsk_images.cpp)
SOURCE_KIND(Iso9660, "iso9660")          // "CD001" at byte 32769 (iso9660.cpp)
SOURCE_KIND(RawCd, "rawcd")              // a raw CD sector's sync bytes at byte 0 (rawcd.cpp)
SOURCE_KIND(CueSheet, "cue")             // a file named *.cue (rawcd.cpp)
SOURCE_KIND(Zip, "zip")                  // "PK\3\4" or "PK\5\6" at byte 0 (archive.cpp, libarchive)
SOURCE_KIND(Archive, "archive")          // 7z, RAR, CAB, LHA, tar, cpio, xar, ar marks (archive.cpp)
SOURCE_KIND(Compressed, "compressed")    // gzip, bzip2, xz, zstd, lzip, lz4, lzop, .Z (archive.cpp)
SOURCE_KIND(Vhd, "vhd")                  // "conectix" at byte 0 or in the last 512 (qemu.cpp)
SOURCE_KIND(Vhdx, "vhdx")                // "vhdxfile" at byte 0 (qemu.cpp, qemu-img)
SOURCE_KIND(Vmdk, "vmdk")                // "KDMV", "COWD" or a text descriptor (qemu.cpp)
SOURCE_KIND(Qcow, "qcow")                // "QFI\xfb" at byte 0 (qemu.cpp, qemu-img)
SOURCE_KIND(Vdi, "vdi")                  // 0xBEDA107F at byte 64 (qemu.cpp, qemu-img)
SOURCE_KIND(Partitioned, "partitioned")  // an MBR or GPT partition table (libblkid)
SOURCE_KIND(Jv3, "jv3")                  // *.jv3, or a table of JV3 sector headers (libdsk_images)
SOURCE_KIND(Simh, "simh")                // a whole number of SIMH tracks (libdsk_images.cpp)
SOURCE_KIND(NanoWasp, "nanowasp")        // 409,600 bytes (libdsk_images.cpp)
SOURCE_KIND(Fat, "fat")                  // a FAT image or block device (fat.cpp)
// clang-format on
