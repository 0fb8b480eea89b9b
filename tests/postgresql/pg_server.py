"""A PostgreSQL 15 server of its own for a test run, with the extension built
in this tree installed into a private copy of the server's directories.

PostgreSQL finds its share and library directories relative to its own
binary, as `make check` does with its temporary installation: the server's
binaries are copied into a tree shaped like /usr, whose share and library
directories hold links to the system's files plus the built extension. So
nothing is installed into the system, and the server is the system's own.
Without a built extension, the installed one is used (the autopkgtest).

As root, the server runs as the user `postgres` (it refuses to run as root);
the tests connect as the database user `postgres` over a Unix socket in the
run's folder, with trust authentication for that socket only."""

import os
import pwd
import shutil
import subprocess
import tempfile
from pathlib import Path


def pg_config(option):
    return subprocess.run(
        [os.environ.get("HVLIC_PG_CONFIG", "pg_config"), option],
        check=True,
        capture_output=True,
        text=True,
    ).stdout.strip()


BINDIR = Path(pg_config("--bindir"))
PKGLIBDIR = Path(pg_config("--pkglibdir"))
SHAREDIR = Path(pg_config("--sharedir"))
PG_REGRESS = PKGLIBDIR / "pgxs/src/test/regress/pg_regress"
SERVER_USER = "postgres"  # the system user that runs the server as root


class QueryError(Exception):
    """A statement failed: sqlstate and message of its ERROR."""

    def __init__(self, sqlstate, message):
        super().__init__(f"{sqlstate}: {message}")
        self.sqlstate = sqlstate
        self.message = message


class Server:
    def __init__(self, extension=None, library=None, control_dir=None, options=()):
        self.root = Path(tempfile.mkdtemp(prefix="hvlic-pg-"))
        self.as_root = os.geteuid() == 0
        self.bindir = BINDIR
        self.settings = ["LC_ALL=C", "TZ=UTC"]
        if extension is not None:
            self._install(extension, library, control_dir)
        self.socket_dir = self.root / "socket"
        self.data = self.root / "data"
        self.socket_dir.mkdir()
        os.chmod(self.root, 0o755)
        if self.as_root:
            user = pwd.getpwnam(SERVER_USER)
            for path in (self.socket_dir, self.root):
                os.chown(path, user.pw_uid, user.pw_gid)
        self._server(
            [
                "initdb",
                "-D",
                str(self.data),
                "-U",
                "postgres",
                "-A",
                "trust",
                "-E",
                "UTF8",
                "--locale=C",
                "--no-sync",
            ]
        )
        options = " ".join(
            [
                f"-k {self.socket_dir}",
                "-c listen_addresses=''",
                "-c fsync=off",
                "-c max_worker_processes=8",
                "-c max_parallel_workers=8",
                "-c shared_buffers=64MB",
                "-c log_min_messages=warning",
                *options,
            ]
        )
        self._server(
            [
                "pg_ctl",
                "-D",
                str(self.data),
                "-l",
                str(self.root / "server.log"),
                "-o",
                options,
                "-w",
                "start",
            ]
        )

    def _install(self, extension, library, control_dir):
        """The private copy of the server's directories with the built
        extension; without one, the server's own directories serve, where a
        package installed it."""
        usr = self.root / "usr"
        # The same places relative to each other as pg_config's.
        bindir = usr / BINDIR.relative_to("/usr")
        libdir = usr / PKGLIBDIR.relative_to("/usr")
        sharedir = usr / SHAREDIR.relative_to("/usr")
        for directory in (bindir, libdir, sharedir / "extension"):
            directory.mkdir(parents=True)
        for program in ("postgres", "initdb", "pg_ctl"):
            shutil.copy2(BINDIR / program, bindir / program)
        for entry in PKGLIBDIR.iterdir():
            (libdir / entry.name).symlink_to(entry)
        for entry in SHAREDIR.iterdir():
            if entry.name != "extension":
                (sharedir / entry.name).symlink_to(entry)
        for entry in (SHAREDIR / "extension").iterdir():
            (sharedir / "extension" / entry.name).symlink_to(entry)
        # Copies, not links: the server's user may not reach the build tree.
        shutil.copy2(extension, libdir / "hvlic.so")
        shutil.copy2(library, libdir / "libhvlic.so.1")
        for path in Path(control_dir).glob("hvlic*.sql"):
            shutil.copy2(path, sharedir / "extension" / path.name)
        shutil.copy2(Path(control_dir) / "hvlic.control", sharedir / "extension")
        self.bindir = bindir
        # The extension's libhvlic.so.1 is the build's, not an installed one.
        self.settings.append(f"LD_LIBRARY_PATH={libdir}")

    def _server(self, command):
        # Through env(1): runuser does not pass on LD_LIBRARY_PATH.
        command = ["env", *self.settings, str(self.bindir / command[0]), *command[1:]]
        if self.as_root:
            command = ["runuser", "-u", SERVER_USER, "--", *command]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, cwd=self.root)

    def stop(self):
        self._server(["pg_ctl", "-D", str(self.data), "-m", "immediate", "-w", "stop"])
        shutil.rmtree(self.root, ignore_errors=True)

    def log(self):
        return (self.root / "server.log").read_text(errors="replace")

    def connection_options(self, user="postgres"):
        return ["-h", str(self.socket_dir), "-p", "5432", "-U", user]

    def psql(self, sql, database="postgres", check=True, user="postgres"):
        """Runs sql (bytes or str) through psql; (status, stdout bytes, stderr str)."""
        if isinstance(sql, str):
            sql = sql.encode()
        command = [
            str(BINDIR / "psql"),
            "-X",
            "-q",
            "-A",
            "-t",
            "-v",
            "ON_ERROR_STOP=1",
            "-v",
            "VERBOSITY=verbose",
            *self.connection_options(user),
            "-d",
            database,
        ]
        run = subprocess.run(
            command,
            input=sql,
            capture_output=True,
            env=dict(os.environ, PGOPTIONS="-c client_min_messages=warning"),
        )
        stderr = run.stderr.decode(errors="replace")
        if check and run.returncode != 0:
            raise AssertionError(f"psql failed ({run.returncode}): {stderr}")
        return run.returncode, run.stdout, stderr

    def rows(self, sql, database="postgres"):
        """The rows of the last statement, as lists of str, '|' between columns."""
        return [line.split("|") for line in self.psql(sql, database)[1].decode().splitlines()]

    def value(self, sql, database="postgres"):
        """The one value of the last statement, or a QueryError."""
        status, out, err = self.psql(sql, database, check=False)
        if status != 0:
            raise QueryError(*parse_error(err))
        return out.decode().removesuffix("\n")

    def create_database(self, name, encoding):
        self.psql(
            f"CREATE DATABASE {name} TEMPLATE template0 ENCODING '{encoding}' LOCALE 'C';"
            f"\\c {name}\nCREATE EXTENSION hvlic;"
        )


def error_fields(stderr):
    """Each ERROR of psql's output under VERBOSITY verbose, in order, as a
    dict of its fields: sqlstate, message, and DETAIL, HINT, CONTEXT when
    given."""
    errors = []
    for line in stderr.splitlines():
        marker = line.find("ERROR:  ")
        if marker >= 0:
            sqlstate, _, message = line[marker + 8 :].partition(": ")
            errors.append({"sqlstate": sqlstate, "message": message})
            continue
        field, separator, value = line.partition(":  ")
        if errors and separator and field in ("DETAIL", "HINT", "CONTEXT"):
            errors[-1][field] = value
    return errors


def parse_error(stderr):
    """(sqlstate, message) of psql's ERROR under VERBOSITY verbose."""
    for line in stderr.splitlines():
        marker = line.find("ERROR:  ")
        if marker >= 0:
            sqlstate, _, message = line[marker + 8 :].partition(": ")
            return sqlstate, message
    return "", stderr
