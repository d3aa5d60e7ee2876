# ConfigurateurZembrel benchmark runner: the connector's SOAP layer, PHP's SoapClient, Python's suds and curl against
# one local platform, then the connector's start-up against a minimal Qt Widgets window, zembrel-diag's whole run
# beside PHP's and the refusals of answers ended by closing the connection; prints Markdown tables.
# Run by tools/bench.sh, which builds the programs and provides a display; by hand:
#   python3 tests/bench/run_bench.py --build BUILD_DIR [--runs 15] [--quote-bytes 50000000]
#       [--only session,retrieval,dialog,growth,hostile,shapes,transport,startup,diag,closing] [--growth-runs 5]
#       [--closing-calls 1000] [--shape-runs 3] [--dialog-runs 11]
#       [--baseline OTHER_BUILD_DIR]
# --baseline names a build of another version of the connector, whose bench_soap_session runs beside this one in the
# retrieval and growth tables (the same platform, the same requests).
# SPDX-License-Identifier: MIT
import argparse
import http.client
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION_CALLS = ["authenticatePlinthor", "createDocument", "setInfoDocument", "setInfoClient", "getUrlProject"]
RETRIEVAL_CALLS = ["save", "getDataConfigurator"]
PLACEHOLDER_TOKEN = b"0" * 32
PLACEHOLDER_REFERENCE = b"DEV-000000"


def fail(message):
    sys.stderr.write("run_bench.py: %s\n" % message)
    sys.exit(1)


class Platform:
    """One quorvane-plateforme process on 127.0.0.1, stopped with the runner."""

    def __init__(self, build, *options):
        self.process = subprocess.Popen([os.path.join(build, "bin", "quorvane-plateforme"), "--port", "0", *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.endpoint = self.process.stdout.readline().strip()
        if not self.endpoint.startswith("http://127.0.0.1:"):
            fail("the local platform did not start: %s" % self.process.stderr.read())
        self.wsdl = self.endpoint.rsplit("/", 1)[0] + "/quorvane_plinthor.wsdl"
        parsed = urllib.parse.urlsplit(self.endpoint)
        self.host, self.port, self.path = parsed.hostname, parsed.port, parsed.path

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)

    def call(self, envelopes, operation, token=None, reference=None):
        """One untimed call with Python's own HTTP client, for what the curl floor needs beforehand."""
        body = envelopes[operation]
        if token:
            body = body.replace(PLACEHOLDER_TOKEN, token)
        if reference:
            body = body.replace(PLACEHOLDER_REFERENCE, reference)
        connection = http.client.HTTPConnection(self.host, self.port, timeout=60)
        connection.request("POST", self.path, body, {"Content-Type": "text/xml; charset=utf-8",
                                                     "SOAPAction": '"urn:xmethods-delayed-quotes#%s"' % operation})
        answer = connection.getresponse().read()
        connection.close()
        match = re.search(rb"<return[^>]*>([^<]*)</return>", answer)
        if not match:
            fail("unexpected answer to %s: %r" % (operation, answer[:300]))
        return match.group(1)


def run_timed(command, env=None, memory=False):
    """Runs one process; answers (wall ms, what it printed, peak resident KiB or None)."""
    memory_file = None
    if memory:
        memory_file = tempfile.NamedTemporaryFile(prefix="bench-mem-", delete=False)
        memory_file.close()
        command = ["/usr/bin/time", "-f", "%M", "-o", memory_file.name] + command
    start = time.perf_counter_ns()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=300)
    wall = (time.perf_counter_ns() - start) / 1e6
    if done.returncode != 0:
        fail("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr.decode(errors="replace")[-2000:]))
    peak = None
    if memory_file:
        with open(memory_file.name) as f:
            peak = int(f.read().split()[-1])
        os.unlink(memory_file.name)
    return wall, done.stdout.decode(errors="replace"), peak


def calls_ms(output, name="calls_ms"):
    match = re.search(name + r" ([0-9.]+)", output)
    if not match:
        fail("no %s in: %r" % (name, output))
    return float(match.group(1))


def curl_command(endpoint, folder, operations, outputs):
    """One curl process, the requests one after another on one connection (--next keeps it open)."""
    command = ["curl", "--silent", "--show-error", "--fail-with-body"]
    for index, operation in enumerate(operations):
        if index:
            command.append("--next")
        command += ["--output", outputs[index], "--write-out", "time_total %{time_total} connects %{num_connects}\\n",
                    "--header", "Content-Type: text/xml; charset=utf-8",
                    "--header", 'SOAPAction: "urn:xmethods-delayed-quotes#%s"' % operation,
                    "--data-binary", "@" + os.path.join(folder, operation + ".xml"), endpoint]
    return command


def curl_figures(output, expected):
    totals = [float(t) for t in re.findall(r"time_total ([0-9.]+)", output)]
    connects = sum(int(c) for c in re.findall(r"connects ([0-9]+)", output))
    if len(totals) != expected or connects != 1:
        fail("curl did not make its %d requests on one connection: %r" % (expected, output))
    return sum(totals) * 1000.0


def write_envelopes(envelopes, folder, token, reference=None):
    for operation, body in envelopes.items():
        body = body.replace(PLACEHOLDER_TOKEN, token)
        if reference:
            body = body.replace(PLACEHOLDER_REFERENCE, reference)
        with open(os.path.join(folder, operation + ".xml"), "wb") as f:
            f.write(body)


def median(values):
    return statistics.median(values)


def session_benchmark(build, runs, work, envelopes):
    platform = Platform(build)
    try:
        bench = os.path.join(build, "bench", "bench_soap_session")
        peers = {
            "connector": lambda: ["%s" % bench, "session", platform.endpoint],
            "php": lambda: ["php", os.path.join(HERE, "peers", "soap_peer.php"), "session", platform.wsdl],
            "suds": lambda: ["/usr/bin/python3", os.path.join(HERE, "peers", "soap_peer_suds.py"), "session",
                             platform.wsdl],
        }
        names = list(peers) + ["curl"]
        wall = {name: [] for name in names}
        inner = {name: [] for name in names}
        outputs = [os.path.join(work, "answer-%d.xml" % i) for i in range(len(SESSION_CALLS))]
        # One run of each first, not counted: WSDL caches filled, files in the page cache.
        for run in range(runs + 1):
            order = names[run % len(names):] + names[:run % len(names)]
            for name in order:
                if name == "curl":
                    # The token of a login made beforehand: the five requests are the connector's, byte for byte,
                    # and the platform does the same work for them.
                    token = platform.call(envelopes, "authenticatePlinthor")
                    write_envelopes(envelopes, work, token)
                    w, out, _ = run_timed(curl_command(platform.endpoint, work, SESSION_CALLS, outputs))
                    i = curl_figures(out, len(SESSION_CALLS))
                    with open(outputs[-1], "rb") as f:
                        if b"http://" not in f.read():
                            fail("curl: getUrlProject gave no address")
                else:
                    w, out, _ = run_timed(peers[name]())
                    i = calls_ms(out)
                if run:
                    wall[name].append(w)
                    inner[name].append(i)
        return wall, inner
    finally:
        platform.stop()


def create_mode_setup(work, endpoint, browser_script, preload):
    """What the connector runs with in create mode on the local platform: a complete configuration (so that no
    message box comes first), a stand-in for xdg-open running `browser_script`, and `preload` preloaded. Answers
    (configuration path, environment)."""
    shims = os.path.join(work, "shims")
    os.makedirs(shims, exist_ok=True)
    with open(os.path.join(shims, "xdg-open"), "w") as f:
        f.write("#!/bin/sh\n%s\n" % browser_script)
    os.chmod(os.path.join(shims, "xdg-open"), 0o755)
    config = os.path.join(work, "quorvane.ini")
    with open(config, "w", encoding="utf-8") as f:
        f.write("[General]\nVersion=1\nModeInsert=1\nFnsCode=AF\n\n[Utilisateur]\nCompte=DEMO\nIdentifiant=demo\n"
                "MotDePasse=demo\n\n[Update]\nDevisId=\nDevisRef=\n\n[Service]\nAdresse=%s\n" % endpoint)
    env = dict(os.environ, LD_PRELOAD=preload, QT_QPA_PLATFORM="xcb", PATH=shims + os.pathsep + os.environ["PATH"])
    return config, env


def dialog_command(build, work, endpoint, handoff):
    """The connector itself in create mode on the local platform, with what makes it click « Récupérer le devis » once
    its session is open: answers (command, environment, the file whose creation says the browser was asked to open)."""
    ready = os.path.join(work, "browser-opened")
    config, env = create_mode_setup(work, endpoint, ": > '%s'" % ready,
                                    os.path.join(build, "bench", "libzembrel_retrieval_click.so"))
    env["ZEMBREL_BENCH_READY"] = ready
    return [os.path.join(build, "bin", "ConfigurateurZembrel"), handoff, config], env, ready


def run_dialog(command, env, ready):
    """One run of the dialog: answers (ms from the click to the application's quitting, peak resident KiB)."""
    if os.path.exists(ready):
        os.unlink(ready)
    memory_file = tempfile.NamedTemporaryFile(prefix="bench-mem-", delete=False)
    memory_file.close()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory_file.name] + command, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=300)
    with open(memory_file.name) as f:
        peak = int(f.read().split()[-1])
    os.unlink(memory_file.name)
    err = done.stderr.decode(errors="replace")
    match = re.search(r"retrieval_ns (\d+) (\d+)", err)
    if done.returncode != 0 or not match or match.group(1) == "0":
        fail("the dialog did not retrieve the quote (%d): %s" % (done.returncode, err[-2000:]))
    return (int(match.group(2)) - int(match.group(1))) / 1e6, peak


def retrieval_benchmark(build, runs, work, envelopes, quote_bytes, baseline=None, suds=True, dialog=False):
    """Answers, per client: the timed part in ms, the peak resident KiB, and for the connectors the time and peak up to
    the quote's text in hand (before the hand-off file). The lists hold one figure per run, in the same order for
    every client. With `dialog`, the connector's own program takes its turn among them."""
    platform = Platform(build, "--scenario", "gros-xml", "--taille-xml", str(quote_bytes))
    try:
        handoff = os.path.join(work, "retour.xml")
        peers = {
            "connector": [os.path.join(build, "bench", "bench_soap_session"), "retrieve", platform.endpoint, handoff],
            "php": ["php", os.path.join(HERE, "peers", "soap_peer.php"), "retrieve", platform.wsdl, handoff],
        }
        if dialog:
            peers["dialog"] = dialog_command(build, work, platform.endpoint, handoff)
        if baseline:
            peers["before"] = [os.path.join(baseline, "bench", "bench_soap_session"), "retrieve", platform.endpoint,
                               handoff]
        if suds:
            peers["suds"] = ["/usr/bin/python3", os.path.join(HERE, "peers", "soap_peer_suds.py"), "retrieve",
                             platform.wsdl, handoff]
        names = list(peers) + ["curl"]
        inner = {name: [] for name in names}
        peak = {name: [] for name in names}
        read = {name: [] for name in names}
        read_peak = {name: [] for name in names}
        outputs = [os.path.join(work, "save-answer.xml"), handoff]
        for run in range(runs + 1):
            order = names[run % len(names):] + names[:run % len(names)]
            for name in order:
                if os.path.exists(handoff):
                    os.unlink(handoff)
                if name == "curl":
                    token = platform.call(envelopes, "authenticatePlinthor")
                    for operation in SESSION_CALLS[1:]:
                        platform.call(envelopes, operation, token)
                    # save keeps the reference it gave, so the timed save answers the same one.
                    reference = platform.call(envelopes, "save", token)
                    write_envelopes(envelopes, work, token, reference)
                    _, out, kib = run_timed(curl_command(platform.endpoint, work, RETRIEVAL_CALLS, outputs),
                                            memory=True)
                    i = curl_figures(out, len(RETRIEVAL_CALLS))
                    size = os.path.getsize(handoff)
                    if size < quote_bytes:
                        fail("curl wrote %d bytes" % size)
                elif name == "dialog":
                    i, kib = run_dialog(*peers[name])
                    if os.path.getsize(handoff) != quote_bytes + 2:
                        fail("the dialog wrote %d bytes, not %d" % (os.path.getsize(handoff), quote_bytes + 2))
                else:
                    _, out, kib = run_timed(peers[name], memory=True)
                    i = calls_ms(out)
                    # The quote and CR LF, whoever wrote it.
                    size = os.path.getsize(handoff)
                    if size != quote_bytes + 2:
                        fail("%s wrote %d bytes, not %d" % (name, size, quote_bytes + 2))
                    if name == "connector" or (name == "before" and "read_ms" in out):
                        read[name].append(calls_ms(out, "read_ms"))
                        read_peak[name].append(calls_ms(out, "read_peak_kib"))
                if run:
                    inner[name].append(i)
                    peak[name].append(kib)
        return inner, peak, read, read_peak
    finally:
        platform.stop()


HOSTILE_SHAPES = [
    ("elements", "96 MB of empty elements `<a/>`", "éléments"),
    ("depth", "96 MB of elements never closed `<a>`", "profondément"),
    ("attributes", "80,000 attributes on one element (0.8 MB)", "attributs"),
    ("namespaces", "40,000 namespace declarations on one element (0.9 MB)", "espaces de noms"),
    ("long-tag", "one attribute value of 96 MB", "balise"),
    ("oversized", "200 MB of text without a Content-Length", "volumineuse"),
]


def hostile_benchmark(build, runs):
    bench = os.path.join(build, "bench", "bench_soap_session")
    figures = {}
    for shape, _, word in HOSTILE_SHAPES:
        times, peaks, message = [], [], ""
        for run in range(runs + 1):
            _, out, kib = run_timed([bench, "hostile", shape], memory=True)
            match = re.search(r"refused (.*)", out)
            if not match or word not in match.group(1):
                fail("the %s answer was not refused by its bound: %r" % (shape, out))
            message = match.group(1).strip()
            if run:
                times.append(calls_ms(out))
                peaks.append(kib)
        figures[shape] = (median(times), median(peaks), message)
    return figures


READER_SHAPES = [
    ("empty-pairs", "99,000 x <e></e>"),
    ("empty-pairs-padded", "the same, 121 bytes of text in each"),
    ("structured-quote", "a quote as records, 28,000 elements"),
    ("namespace-4MB", "100 attributes p:aN, p bound to a namespace of 4 MB"),
    ("namespace-at-limit", "1,000 attributes p:aN, p bound to a namespace at the bound"),
    ("prefixes-4M", "4.06 M distinct prefixes, 70 per element"),
    ("prefixes-at-limit", "distinct prefixes at the bound, 70 per element"),
    ("attribute-names-8M", "8 M distinct attribute names, 1,000 per element"),
    ("attribute-names-at-limit", "distinct attribute names at the bound, 1,000 per element"),
    ("long-attribute", "one attribute value just under the bound of a tag"),
    ("comments", "96 MB of a<!---->"),
    ("expat-comments", "the same, all of it read by expat (yardstick)"),
    ("cdata", "96 MB of a<![CDATA[b]]>"),
    ("expat-cdata", "the same, all of it read by expat (yardstick)"),
    ("references", "96 MB of character and entity references"),
    ("children-1MiB", "the quote as 90 children of 1 MiB"),
    ("mixed", "50,000 small elements, then 80 children of 1 MiB"),
    ("namespace-2MB-utf16", "100 attributes p:aN, p bound to a namespace of 2 MB, in UTF-16"),
    ("structured-quote-utf16", "a quote as records, 28,000 elements, in UTF-16"),
    ("elements-at-limit", "empty elements up to the bound"),
]
READER_SLICES = [(0, "whole"), (65536, "64 KiB"), (1024, "1 KiB")]


def reader_shapes_benchmark(build, runs, bench=None):
    """Per shape and slicing: median ms, largest peak MiB (the whole process), largest growth above the process as
    it was before the reading (MiB), answer bytes, outcome."""
    bench = bench or os.path.join(build, "bench", "bench_answerreader")
    figures = {}
    for shape, _ in READER_SHAPES:
        for slice_bytes, _ in READER_SLICES:
            times, peaks, growths, size, outcome = [], [], [], 0, ""
            for _ in range(runs):
                _, out, _ = run_timed([bench, "shape", shape, str(slice_bytes)])
                fields = out.strip().split("\t")
                size = int(fields[3].split()[0])
                times.append(float(fields[4].split()[0]))
                peaks.append(float(fields[5].split()[1]))
                growths.append(float(fields[6].split()[2]))
                outcome = fields[7]
            figures[shape, slice_bytes] = (median(times), max(peaks), max(growths), size, outcome)
    return figures


TRANSPORT_SHAPES = [
    (["compressed", "plain", "80"], 80_000_000, "an 80 MB quote sent plain"),
    (["compressed", "gzip", "80"], 80_000_000, "the same sent gzip-encoded"),
    (["compressed", "gzip-repetitive", "80"], 80_000_000, "the same, one line throughout, gzip-encoded (1,000 x)"),
    (["compressed", "plain-children", "94"], 94_000_000, "the quote as 89 children of 1 MiB"),
    (["paced", "1", "2"], 4 * 1024 * 1024, "one attribute just under 4 MiB in writes of 1 KiB 2 ms apart"),
]


def transport_benchmark(build, runs):
    """Answers read through the transport from a server in the process: per shape, the median ms of the call, the
    median processor ms where it is printed, the largest peak of the call (KiB) and the characters of the quote."""
    bench = os.path.join(build, "bench", "bench_soap_session")
    figures = {}
    for arguments, _, label in TRANSPORT_SHAPES:
        times, cpu, peaks, chars = [], [], [], 0
        for _ in range(runs):
            _, out, _ = run_timed([bench] + arguments)
            times.append(calls_ms(out))
            if "cpu_ms" in out:
                cpu.append(calls_ms(out, "cpu_ms"))
            peaks.append(calls_ms(out, "call_peak_kib"))
            chars = int(calls_ms(out, "quote_chars"))
        figures[label] = (median(times), median(cpu) if cpu else None, max(peaks), chars)
    return figures


CLOSING_SHAPES = [
    ("small-fresh", "small answer, each call on a new connection"),
    ("small-fresh-waiting", "small answer, new connection, the answer in the socket as the request goes out"),
    ("small-kept-alive", "small answer, the last of a connection kept alive for two answers with a length"),
    ("small-kept-alive-waiting", "small answer, last of a kept-alive connection, the answer waiting"),
    ("large-fresh", "4 MiB answer (past the 1 MiB read-ahead bound), each call on a new connection"),
    ("large-fresh-waiting", "4 MiB answer, new connection, the answer sent as the connection opens"),
    ("large-kept-alive", "4 MiB answer, the last of a connection kept alive for two answers with a length"),
]


def closing_benchmark(build, calls):
    """Saves answered without a length, each answer ended by closing its connection: how many are refused."""
    bench = os.path.join(build, "bench", "bench_soap_session")
    figures = {}
    for shape, _ in CLOSING_SHAPES:
        done = subprocess.run([bench, "closing", shape, str(calls)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=1800)
        out = done.stdout.decode(errors="replace")
        if done.returncode != 0:
            fail("bench_soap_session closing %s failed (%d): %s" % (shape, done.returncode,
                                                                     done.stderr.decode(errors="replace")[-2000:]))
        match = re.search(r"refused (\d+)", out)
        if not match:
            fail("no refusal count in: %r" % out)
        first = re.search(r"first (.*)", out)
        figures[shape] = (int(match.group(1)), calls_ms(out), first.group(1).strip() if first else "")
    return figures


def first_paint_ms(command, env, window_class):
    start = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        marker = None
        deadline = time.monotonic() + 30
        for line in process.stderr:
            match = re.match(r"first_paint_ns (\d+) (\S+)", line)
            if match:
                if match.group(2) != window_class:
                    fail("%s painted a %s first, not its %s" % (command[0], match.group(2), window_class))
                marker = int(match.group(1))
                break
            if time.monotonic() > deadline:
                break
        process.wait(timeout=30)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    if marker is None:
        fail("%s painted no window" % command[0])
    return (marker - start) / 1e6


def startup_benchmark(build, runs, work):
    if not os.environ.get("DISPLAY"):
        fail("the start-up benchmark needs a display (tools/bench.sh starts Xvfb)")
    platform = Platform(build)
    try:
        # The browser is not part of start-up: a stand-in for xdg-open that does nothing.
        config, env = create_mode_setup(work, platform.endpoint, "exit 0",
                                        os.path.join(build, "bench", "libzembrel_first_paint_marker.so"))
        programs = {
            "connector": [os.path.join(build, "bin", "ConfigurateurZembrel"), os.path.join(work, "retour.xml"), config],
            "minimal": [os.path.join(build, "bench", "bench_minimal_window")],
        }
        # The window each must paint: the dialog, not a message box about the configuration.
        classes = {"connector": "TFicheQuorvaneRecupDevis", "minimal": "QWidget"}
        times = {name: [] for name in programs}
        for run in range(runs + 1):
            for name in (list(programs) if run % 2 else list(programs)[::-1]):
                t = first_paint_ms(programs[name], env, classes[name])
                if run:
                    times[name].append(t)
        return times
    finally:
        platform.stop()


def diag_benchmark(build, runs, work, envelopes):
    """zembrel-diag as a whole process, on an incomplete file and on a reopen check, beside PHP's reopen check."""
    platform = Platform(build)
    try:
        # A saved quote of the demo account to reopen.
        token = platform.call(envelopes, "authenticatePlinthor")
        platform.call(envelopes, "createDocument", token)
        reference = platform.call(envelopes, "save", token).decode()
        configs = {}
        for name, password in (("incomplete", ""), ("reopen", "MotDePasse=demo\n")):
            configs[name] = os.path.join(work, "diag-%s.ini" % name)
            with open(configs[name], "w", encoding="utf-8") as f:
                f.write("[General]\nVersion=1\nModeInsert=0\nFnsCode=AF\n[Utilisateur]\nCompte=DEMO\nIdentifiant=demo\n"
                        "%s[Update]\nDevisRef=%s\n[Service]\nAdresse=%s\n" % (password, reference, platform.endpoint))
        diag = os.path.join(build, "bin", "zembrel-diag")
        commands = {"incomplete": ([diag, configs["incomplete"]], 1), "reopen": ([diag, configs["reopen"]], 0),
                    "php": (["php", os.path.join(HERE, "peers", "soap_peer.php"), "reopen", platform.wsdl, reference], 0)}
        times = {name: [] for name in commands}
        for run in range(runs + 1):
            for name in (list(commands) if run % 2 else list(commands)[::-1]):
                command, status = commands[name]
                start = time.perf_counter_ns()
                done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                if done.returncode != status:
                    fail("%s ended with %d: %s" % (" ".join(command), done.returncode, done.stdout.decode()[-500:]))
                if run:
                    times[name].append((time.perf_counter_ns() - start) / 1e6)
        return times
    finally:
        platform.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--quote-bytes", type=int, default=50_000_000)
    parser.add_argument("--only",
                        default="session,retrieval,dialog,growth,hostile,shapes,transport,startup,diag,closing")
    parser.add_argument("--dialog-runs", type=int, default=11)
    parser.add_argument("--shape-runs", type=int, default=3)
    parser.add_argument("--closing-calls", type=int, default=1000)
    parser.add_argument("--growth-runs", type=int, default=5)
    parser.add_argument("--baseline", help="build folder of another version of the connector, run beside this one")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    parts = set(args.only.split(","))
    for tool in ("php", "curl", "/usr/bin/time"):
        if not shutil.which(tool):
            fail("%s is missing (tools/packages.txt lists the Debian packages)" % tool)

    work = tempfile.mkdtemp(prefix="zembrel-bench-")
    try:
        subprocess.run([os.path.join(build, "bench", "bench_soap_session"), "envelopes", work], check=True)
        envelopes = {}
        for operation in SESSION_CALLS + RETRIEVAL_CALLS:
            with open(os.path.join(work, operation + ".xml"), "rb") as f:
                envelopes[operation] = f.read()

        print("Median of %d runs each, after one run of each not counted; peers run in turn." % args.runs)
        print()
        if "session" in parts:
            wall, inner = session_benchmark(build, args.runs, work, envelopes)
            print("1. Session start, 5 calls (login, createDocument, setInfoDocument, setInfoClient, getUrlProject)")
            print()
            print("| client | whole process, ms | x curl | calls in the process, ms | x curl |")
            print("|---|---|---|---|---|")
            labels = {"connector": "connector (bench_soap_session)", "php": "PHP SoapClient, WSDL mode",
                      "suds": "Python suds", "curl": "curl, one process, 5 requests on 1 connection"}
            for name in ("connector", "php", "suds", "curl"):
                w, i = median(wall[name]), median(inner[name])
                print("| %s | %.1f | %.2f | %.2f | %.2f |" % (labels[name], w, w / median(wall["curl"]), i,
                                                             i / median(inner["curl"])))
            print()
            sys.stdout.flush()
        labels = {"connector": "connector (TStringList::SaveToFile)",
                  "before": "connector before the streaming reader (%s)" % (args.baseline or ""),
                  "php": "PHP SoapClient, WSDL mode", "suds": "Python suds",
                  "curl": "curl, 2 requests on 1 connection, answer to a file"}
        if "retrieval" in parts:
            inner, peak, read, read_peak = retrieval_benchmark(build, args.runs, work, envelopes, args.quote_bytes,
                                                               baseline)
            mb = args.quote_bytes / 1e6
            floor = median(inner["curl"])
            print("2. Retrieval of a %.0f MB quote: save, getDataConfigurator, hand-off file written" % mb)
            print()
            print("| client | save to file written, ms | x curl | peak resident memory, MB | x quote |")
            print("|---|---|---|---|---|")
            for name in ("connector", "before", "php", "suds", "curl"):
                if name not in inner:
                    continue
                i = median(inner[name])
                p = median(peak[name]) * 1024 / 1e6
                print("| %s | %.0f | %.2f | %.0f | %.2f |" % (labels[name], i, i / floor, p, p / mb))
                if read[name]:
                    r = median(read[name])
                    rp = median(read_peak[name]) * 1024 / 1e6
                    print("| %s, up to the quote's text in hand (no hand-off file) | %.0f | %.2f | %.0f | %.2f |"
                          % (labels[name].split(" (")[0], r, r / floor, rp, rp / mb))
            print()
            sys.stdout.flush()
        if "dialog" in parts:
            inner, peak, _, _ = retrieval_benchmark(build, args.dialog_runs, work, envelopes, args.quote_bytes,
                                                    suds=False, dialog=True)
            mb = args.quote_bytes / 1e6
            print("2b. Retrieval of a %.0f MB quote in the dialog (ConfigurateurZembrel under Xvfb, « Récupérer le devis »"
                  " clicked once the session is open), run by run beside PHP and curl" % mb)
            print()
            print("| run | dialog, click to quit, ms | x curl | dialog peak, MB | x quote | PHP, ms | PHP peak, MB |"
                  " dialog x PHP, time | dialog x PHP, memory | curl, ms |")
            print("|---|---|---|---|---|---|---|---|---|---|")
            rows = []
            for run in range(args.dialog_runs):
                t, p = inner["dialog"][run], peak["dialog"][run] * 1024 / 1e6
                pt, pp = inner["php"][run], peak["php"][run] * 1024 / 1e6
                c = inner["curl"][run]
                rows.append((t, t / c, p, p / mb, pt, pp, t / pt, p / pp, c))
            for run, row in enumerate(rows):
                print("| %d | %.0f | %.2f | %.0f | %.2f | %.0f | %.0f | %.2f | %.2f | %.0f |" % ((run + 1,) + row))
            for label, pick in (("median", median), ("worst", max)):
                print("| %s | %.0f | %.2f | %.0f | %.2f | %.0f | %.0f | %.2f | %.2f | %.0f |"
                      % ((label,) + tuple(pick(row[k] for row in rows) for k in range(9))))
            print()
            sys.stdout.flush()
        if "growth" in parts:
            print("3. Growth: retrieval of quotes from 10 kB to 90 MB, median of %d runs each" % args.growth_runs)
            print()
            header = "| quote | connector, ms | MB | text in hand, ms | MB |"
            rule = "|---|---|---|---|---|"
            if baseline:
                header += " before, ms | MB |"
                rule += "---|---|"
            print(header + " PHP, ms | MB | curl, ms | connector x curl | connector x PHP |")
            print(rule + "---|---|---|---|---|")
            for size in (10_000, 1_000_000, 10_000_000, 50_000_000, 90_000_000):
                inner, peak, read, read_peak = retrieval_benchmark(build, args.growth_runs, work, envelopes, size,
                                                                   baseline, suds=False)
                mb = lambda name, figures: median(figures[name]) * 1024 / 1e6
                row = "| %s | %.1f | %.0f | %.1f | %.0f |" % (
                    "%g MB" % (size / 1e6), median(inner["connector"]), mb("connector", peak),
                    median(read["connector"]), mb("connector", read_peak))
                if baseline:
                    row += " %.1f | %.0f |" % (median(inner["before"]), mb("before", peak))
                print(row + " %.1f | %.0f | %.1f | %.2f | %.2f |" % (
                    median(inner["php"]), mb("php", peak), median(inner["curl"]),
                    median(inner["connector"]) / median(inner["curl"]),
                    median(inner["connector"]) / median(inner["php"])))
                sys.stdout.flush()
            print()
        if "hostile" in parts:
            figures = hostile_benchmark(build, args.growth_runs)
            print("4. Hostile answers to getDataConfigurator (a server in the benchmark's process), median of %d runs"
                  % args.growth_runs)
            print()
            print("| answer | refused after, ms | peak resident memory, MB | message |")
            print("|---|---|---|---|")
            for shape, label, _ in HOSTILE_SHAPES:
                t, kib, message = figures[shape]
                print("| %s | %.0f | %.0f | %s |" % (label, t, kib * 1024 / 1e6, message))
            print()
            sys.stdout.flush()
        if "shapes" in parts:
            figures = reader_shapes_benchmark(build, args.shape_runs)
            before = None
            if baseline:
                before = reader_shapes_benchmark(build, args.shape_runs,
                                                 os.path.join(baseline, "bench", "bench_answerreader"))
            print("4b. Answers of costly shapes read by the tree builder (bench_answerreader shape), whole (the answer"
                  " held in memory, and counted) and in slices read from a file 1 MiB at a time; median time and"
                  " largest peak of %d runs; the budget is 2 x the answer + 64 MiB" % args.shape_runs)
            print()
            header = "| answer | bytes | slices | ms | peak MiB | of which the reading's | budget MiB |"
            rule = "|---|---|---|---|---|---|---|"
            if before:
                header += " before, ms | before, MiB |"
                rule += "---|---|"
            print(header + " outcome |")
            print(rule + "---|")
            for shape, label in READER_SHAPES:
                for slice_bytes, slice_label in READER_SLICES:
                    t, peak, growth, size, outcome = figures[shape, slice_bytes]
                    row = "| %s | %d | %s | %.0f | %.0f | %.0f | %.0f |" % (label, size, slice_label, t, peak, growth,
                                                                            2 * size / 1048576 + 64)
                    if before:
                        bt, bpeak, _, _, _ = before[shape, slice_bytes]
                        row += " %.0f | %.0f |" % (bt, bpeak)
                    print(row + " %s |" % outcome)
                    sys.stdout.flush()
            print()
        if "transport" in parts:
            figures = transport_benchmark(build, args.shape_runs)
            print("4c. Answers read through the transport (bench_soap_session, a server in the process), median time"
                  " and largest peak of the call of %d runs; the budget is 2 x the answer + 64 MiB" % args.shape_runs)
            print()
            print("| answer | bytes | ms | processor ms | peak of the call, MiB | budget MiB | quote, characters |")
            print("|---|---|---|---|---|---|---|")
            for _, size, label in TRANSPORT_SHAPES:
                t, cpu, peak, chars = figures[label]
                print("| %s | %d | %.0f | %s | %.0f | %.0f | %d |" % (label, size, t, "%.0f" % cpu if cpu else "",
                                                                     peak / 1024, 2 * size / 1048576 + 64, chars))
            print()
            sys.stdout.flush()
        if "startup" in parts:
            times = startup_benchmark(build, args.runs, work)
            print("5. Start-up to the first painted window, under Xvfb")
            print()
            print("| program | process start to first paint, ms | x minimal |")
            print("|---|---|---|")
            labels = {"connector": "connector (ConfigurateurZembrel, configuration on the local platform)",
                      "minimal": "minimal Qt Widgets window (bench_minimal_window)"}
            for name in ("connector", "minimal"):
                t = median(times[name])
                print("| %s | %.1f | %.2f |" % (labels[name], t, t / median(times["minimal"])))
            print()
            sys.stdout.flush()
        if "diag" in parts:
            times = diag_benchmark(build, args.runs, work, envelopes)
            print("6. zembrel-diag, whole process against the local platform")
            print()
            print("| run | whole process, ms | x PHP reopen |")
            print("|---|---|---|")
            labels = {"incomplete": "zembrel-diag, incomplete file (exit status 1)",
                      "reopen": "zembrel-diag, reopen check (login, open, getUrlProject)",
                      "php": "PHP SoapClient, WSDL mode, the same three calls"}
            for name in ("incomplete", "reopen", "php"):
                t = median(times[name])
                print("| %s | %.1f | %.2f |" % (labels[name], t, t / median(times["php"])))
            print()
        if "closing" in parts:
            figures = closing_benchmark(build, args.closing_calls)
            print("7. Answers ended by closing the connection (no Content-Length, no chunks): %d saves each, a server in"
                  " the benchmark's process" % args.closing_calls)
            print()
            print("| answer | refused | all calls, ms | per call, ms | first refusal |")
            print("|---|---|---|---|---|")
            for shape, label in CLOSING_SHAPES:
                refused, total, first = figures[shape]
                print("| %s | %d of %d | %.0f | %.2f | %s |" % (label, refused, args.closing_calls, total,
                                                               total / args.closing_calls, first or "none"))
            print()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
