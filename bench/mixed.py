# The benches' mixed file: runs of text-like lines and of noise, reproducible.
#   python3 bench/mixed.py PATH [MIB]      (default 20 MiB)
import random
import sys

size = int(sys.argv[2] if len(sys.argv) > 2 else 20) * 1024 * 1024
r = random.Random(20)
words = [b"disquette", b"fichier", b"lecture", b"ecriture", b"serie", b"piece", b"archive", b"octets", b"ok"]
out = bytearray()
while len(out) < size:
    if r.random() < 0.5:
        out += r.randbytes(r.randint(4096, 65536))
    else:
        n = r.randint(4096, 65536)
        chunk = bytearray()
        while len(chunk) < n:
            chunk += b" ".join(r.choice(words) for _ in range(r.randint(3, 12))) + b" %d\r\n" % r.randint(0, 99999)
        out += chunk
open(sys.argv[1], "wb").write(out[:size])
