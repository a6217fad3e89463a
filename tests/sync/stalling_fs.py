#!/usr/bin/python3
# A folder mounted through FUSE that stops answering while a flag file exists, as a dead NAS does:
# every call waits (in the kernel's eyes, forever) until the flag is removed.
#   stalling_fs.py BACKING_FOLDER FLAG_FILE MOUNT_POINT -f
import errno, os, sys, time
import fuse

fuse.fuse_python_api = (0, 2)
backing, flag = sys.argv[1], sys.argv[2]
del sys.argv[1:3]


def stall():
    if os.path.exists(flag):
        with open(flag + ".seen", "a") as seen:
            seen.write("stalled\n")
        while os.path.exists(flag):
            time.sleep(0.02)


def real(path):
    return os.path.join(backing, path.lstrip("/"))


def passed(call):
    def run(self, path, *args):
        stall()
        try:
            return call(self, real(path), *args)
        except OSError as e:
            return -e.errno
    return run


class Stalling(fuse.Fuse):
    getattr = passed(lambda self, p: os.lstat(p))
    access = passed(lambda self, p, mode: os.access(p, mode) or -errno.EACCES and None)
    unlink = passed(lambda self, p: os.unlink(p))
    mkdir = passed(lambda self, p, mode: os.mkdir(p, mode))
    rmdir = passed(lambda self, p: os.rmdir(p))
    chmod = passed(lambda self, p, mode: os.chmod(p, mode))
    truncate = passed(lambda self, p, size: os.truncate(p, size))
    utimens = passed(lambda self, p, a, m: os.utime(p, ns=(a.tv_sec * 10**9 + a.tv_nsec, m.tv_sec * 10**9 + m.tv_nsec)))
    open = passed(lambda self, p, flags: os.close(os.open(p, flags & ~(os.O_CREAT | os.O_TRUNC | os.O_EXCL))))
    create = passed(lambda self, p, flags, mode: os.close(os.open(p, flags | os.O_CREAT, mode)))
    fsync = passed(lambda self, p, datasync: None)
    flush = passed(lambda self, p: None)
    release = passed(lambda self, p, flags: None)

    def readdir(self, path, offset):
        stall()
        for name in [".", ".."] + os.listdir(real(path)):
            yield fuse.Direntry(name)

    @passed
    def read(self, p, size, offset):
        with open(p, "rb") as f:
            f.seek(offset)
            return f.read(size)

    @passed
    def write(self, p, data, offset):
        fd = os.open(p, os.O_WRONLY)
        try:
            return os.pwrite(fd, data, offset)
        finally:
            os.close(fd)

    def rename(self, old, new):
        stall()
        try:
            os.rename(real(old), real(new))
        except OSError as e:
            return -e.errno


server = Stalling(usage="stalling_fs.py BACKING FLAG MOUNT -f")
server.parse(errex=1)
server.multithreaded = True
server.main()
