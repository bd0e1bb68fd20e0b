#!/usr/bin/python3
# A local FTP server for the update check's tests: one user whose home is the
# given folder, bound to 127.0.0.1 on a free port, which it prints on its first
# line. Folders are listed in the MM-DD-YY layout the update check reads
# (date, time, the size right-aligned from column 25, then the name). Ends when
# its standard input closes or it is terminated.
#
# With "--name-another-address" it answers as a server behind an address
# translation does: no EPSV, and PASV names 127.0.0.2 with the port it really
# listens on at 127.0.0.1. Whatever connects to 127.0.0.2 is refused and
# reported on standard output as a line "ELSEWHERE".
#
# With "--late-listing SECONDS" it answers the first LIST only after that many
# seconds, as a server under load does.
#
# Every command line it receives is printed on standard output after "<< ", so a
# test can read what the client sent. LIST takes a file pattern ("*.*") the way
# the update service's server does.
import fnmatch
import os
import socket
import stat
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import BufferedIteratorProducer, FTPHandler
from pyftpdlib.servers import FTPServer


class DateFirstFS(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            try:
                st = self.lstat(os.path.join(basedir, name))
            except OSError:
                if ignore_err:
                    continue
                raise
            t = time.localtime(st.st_mtime)
            size = "<DIR>" if stat.S_ISDIR(st.st_mode) else str(st.st_size)
            line = "%s  %s       %14s %s\r\n" % (time.strftime("%m-%d-%y", t), time.strftime("%I:%M%p", t), size, name)
            yield line.encode("utf8")


class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        print("<< " + line, flush=True)
        return super().pre_process_command(line, cmd, arg)

    late_listing = 0.0

    def ftp_LIST(self, path):
        if Handler.late_listing > 0:
            time.sleep(Handler.late_listing)
            Handler.late_listing = 0.0
            # Tells a waiting test that the late answer is on its way.
            print(">> late LIST answered", flush=True)
        basedir, pattern = os.path.split(path)
        if not any(c in pattern for c in "*?["):
            return super().ftp_LIST(path)
        names = sorted(n for n in self.fs.listdir(basedir) if fnmatch.fnmatch(n, pattern))
        self.push_dtp_data(BufferedIteratorProducer(self.fs.format_list(basedir, names)), isproducer=True, cmd="LIST")
        return path


class WithoutEpsv(Handler):
    proto_cmds = {k: v for k, v in Handler.proto_cmds.items() if k != "EPSV"}


def watch_other_address(port):
    other = socket.socket()
    other.bind(("127.0.0.2", port))
    other.listen(4)

    def refuse():
        while True:
            c, _ = other.accept()
            print("ELSEWHERE", flush=True)
            c.close()

    threading.Thread(target=refuse, daemon=True).start()


def main():
    root, user, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler = Handler
    if "--name-another-address" in sys.argv[4:]:
        handler = WithoutEpsv
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        watch_other_address(port)
        handler.passive_ports = [port]
        handler.masquerade_address = "127.0.0.2"
    if "--late-listing" in sys.argv[4:]:
        Handler.late_listing = float(sys.argv[sys.argv.index("--late-listing") + 1])
    handler.authorizer = authorizer
    handler.abstracted_fs = DateFirstFS
    handler.banner = "test server"
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        server.close_all()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
