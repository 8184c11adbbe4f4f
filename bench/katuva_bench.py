#!/usr/bin/env python3
"""KATUVA over a collection, each run beside its floor (wall-clock seconds, median of rounds).

  python3 bench/katuva_bench.py BUILD_DIR [--rounds N]

- 500 floppy images (360 KB, FAT, two files each) listed by katuva, beside a loop of mdir over
  the same images (the tool that lists a FAT image; katuva reads them itself);
- 100 zipped floppy images, beside a loop of `unzip -p` piped to cat;
- a folder of 16,000 camera-style names (IMG_2019....jpg), whose 8.3 names all share a stem;
- 20,000 disks of one label (--import of a capture), numbered SAME~2 ... SAME~20000.
The fixtures are made in a scratch folder with mkfs.fat, mcopy and zip.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(argv, **kw):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def timed(fn, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def make_floppies(folder, count):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    with open(os.path.join(folder, "readme.txt"), "w") as f:
        f.write("a file on the disk\r\n")
    with open(os.path.join(folder, "game.exe"), "wb") as f:
        f.write(b"x" * 30000)
    first = os.path.join(folder, "disk0000.img")
    subprocess.run(["mkfs.fat", "-C", "-n", "DISK", first, "360"], check=True,
                   stdout=subprocess.DEVNULL, env=dict(env, PATH=env["PATH"] + ":/usr/sbin:/sbin"))
    run(["mcopy", "-i", first, os.path.join(folder, "readme.txt"), os.path.join(folder, "game.exe"),
         "::/"], env=env)
    images = [first]
    for i in range(1, count):
        image = os.path.join(folder, "disk%04d.img" % i)
        shutil.copyfile(first, image)
        images.append(image)
    return images


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    katuva = os.path.abspath(os.path.join(args.build, "katuva"))
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        floppies = os.path.join(scratch, "floppies")
        os.mkdir(floppies)
        images = make_floppies(floppies, 500)
        out = os.path.join(scratch, "LIST.TEM")

        def katuva_floppies():
            if os.path.exists(out):
                os.remove(out)
            run([katuva, "-o", out] + images)

        def mdir_loop():
            env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
            for image in images:
                run(["mdir", "-i", image, "::"], env=env)

        rows.append(("500 floppy images", timed(katuva_floppies, args.rounds),
                     "mdir loop", timed(mdir_loop, args.rounds)))

        zips = []
        for image in images[:100]:
            z = image[:-4] + ".zip"
            run(["zip", "-q", "-j", z, image])
            zips.append(z)

        def katuva_zips():
            if os.path.exists(out):
                os.remove(out)
            run([katuva, "-o", out] + zips)

        def unzip_loop():
            for z in zips:
                subprocess.run("unzip -p '%s' | cat >/dev/null" % z, shell=True, check=True)

        rows.append(("100 zipped images", timed(katuva_zips, args.rounds),
                     "unzip -p | cat loop", timed(unzip_loop, args.rounds)))

        camera = os.path.join(scratch, "camera")
        os.mkdir(camera)
        for i in range(16000):
            open(os.path.join(camera, "IMG_2019%04d_%06d_holiday.jpg" % (i // 1000, i)), "w").close()
        rows.append(("16,000 camera names, one folder",
                     timed(lambda: run([katuva, "-o", "-", camera]), args.rounds), "", None))

        capture = os.path.join(scratch, "same.txt")
        with open(capture, "w", newline="") as f:
            for i in range(20000):
                f.write(" Volume in drive A is SAME\r\n Directory of A:\\\r\n\r\n"
                        "README   TXT        20  01-01-90  12:00a\r\n"
                        "        1 File(s)     362496 bytes free\r\n\r\n")
        rows.append(("20,000 disks of one label (--import)",
                     timed(lambda: run([katuva, "-o", "-", "--import", capture]), args.rounds),
                     "", None))
    print("%-40s %10s   %-22s %10s %7s" % ("run", "katuva s", "floor", "floor s", "ratio"))
    for name, took, floor, floor_took in rows:
        if floor_took:
            print("%-40s %10.3f   %-22s %10.3f %7.2f" % (name, took, floor, floor_took,
                                                       took / floor_took))
        else:
            print("%-40s %10.3f" % (name, took))


if __name__ == "__main__":
    sys.exit(main())
