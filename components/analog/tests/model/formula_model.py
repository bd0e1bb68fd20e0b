#!/usr/bin/env python3
"""A second, literal reading of the formula component's evaluator, compared with the program.

The model follows the written rules step by step on Python strings: substitution of the
inputs, sign normalisation, functions, "^", "/", "*", groups, differences and sums, each
result written back as a 23-character number text. Numbers are exact fractions rounded to
the 80-bit extended or the 64-bit double format where the rules say so; sine, cosine,
logarithm, exponential and power come from the C library's long double functions, called
through ctypes with the exact bytes of their arguments.

Usage: formula_model.py PROBE   (PROBE reads "v0 v1 ...;formula" lines and prints results)
"""

import ctypes
import ctypes.util
import random
import subprocess
import sys
from fractions import Fraction

INF = float("inf")
DEPTH_LIMIT = 64
ERROR = "#"


# ---- binary formats -------------------------------------------------------------------------

def round_binary(q, digits, min_quantum_exp, max_exp):
    """q rounded half to even to `digits` significant bits; +-INF beyond the format."""
    if q in (INF, -INF) or q == 0:
        return q if q != 0 else Fraction(0)
    sign = -1 if q < 0 else 1
    a = abs(Fraction(q))
    k = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** k > a:
        k -= 1
    quantum = max(k - (digits - 1), min_quantum_exp)
    scaled = a / Fraction(2) ** quantum
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    result = n * Fraction(2) ** quantum
    if result >= Fraction(2) ** (max_exp + 1):
        return sign * INF
    return sign * result


def ext(q):
    return round_binary(q, 64, -16445, 16383)


def dbl(q):
    return round_binary(q, 53, -1074, 1023)


def to_bytes(v):
    if v in (INF, -INF):
        return (1 << 63).to_bytes(8, "little") + (0x7FFF | (0x8000 if v < 0 else 0)).to_bytes(2, "little")
    sign = 0x8000 if v < 0 else 0
    a = abs(v)
    if a == 0:
        return bytes(8) + sign.to_bytes(2, "little")
    k = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** k > a:
        k -= 1
    if k >= -16382:
        field, mantissa = k + 16383, a / Fraction(2) ** (k - 63)
    else:
        field, mantissa = 0, a / Fraction(2) ** -16445
    assert mantissa.denominator == 1
    return int(mantissa).to_bytes(8, "little") + (field | sign).to_bytes(2, "little")


def from_bytes(b):
    mantissa = int.from_bytes(b[:8], "little")
    se = int.from_bytes(b[8:10], "little")
    sign = -1 if se & 0x8000 else 1
    field = se & 0x7FFF
    if field == 0x7FFF:
        assert mantissa == 1 << 63, "no NaN expected"
        return sign * INF
    if field == 0:
        return sign * mantissa * Fraction(2) ** -16445
    return sign * mantissa * Fraction(2) ** (field - 16383 - 63)


class LongDouble(ctypes.c_longdouble):
    """A subclass keeps ctypes from turning results into Python floats."""


LIBM = ctypes.CDLL(ctypes.util.find_library("m"))


def libm(name, *args):
    f = getattr(LIBM, name)
    f.restype = LongDouble
    f.argtypes = [LongDouble] * len(args)
    result = f(*[LongDouble.from_buffer_copy(to_bytes(a) + bytes(6)) for a in args])
    return from_bytes(bytes(result)[:10])


def finite_double(v):
    return dbl(v) not in (INF, -INF)


# ---- number texts ---------------------------------------------------------------------------

def number_text(v):
    if v in (INF, -INF):
        return ("-Inf" if v < 0 else "+Inf").rjust(23)
    sign = "-" if v < 0 else " "
    a = abs(Fraction(v))
    if a == 0:
        return sign + "0.00000000000000E+0000"
    e = 0
    while Fraction(10) ** e > a:
        e -= 1
    while Fraction(10) ** (e + 1) <= a:
        e += 1
    scaled = a / Fraction(10) ** (e - 14)
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    if n == 10 ** 15:
        n //= 10
        e += 1
    digits = str(n)
    return "%s%s.%sE%s%04d" % (sign, digits[0], digits[1:], "-" if e < 0 else "+", abs(e))


def read_number(text):
    """The lenient reading, exactly: a fraction, or +-INF for an exponent far out of range."""
    i, n = 0, len(text)
    while i < n and text[i] == " ":
        i += 1
    negative = False
    if i < n and text[i] in "+-":
        negative = text[i] == "-"
        i += 1
    mantissa = ""
    point_digits = 0
    while i < n and text[i].isdigit():
        mantissa += text[i]
        i += 1
    if i < n and text[i] == ".":
        i += 1
        while i < n and text[i].isdigit():
            mantissa += text[i]
            point_digits += 1
            i += 1
    ok = mantissa != ""
    exponent = 0
    if ok and i < n and text[i] in "Ee":
        i += 1
        exponent_sign = 1
        if i < n and text[i] in "+-":
            exponent_sign = -1 if text[i] == "-" else 1
            i += 1
        exponent_digits = ""
        while i < n and text[i].isdigit():
            exponent_digits += text[i]
            i += 1
        if exponent_digits == "":
            ok = False
        else:
            exponent = exponent_sign * int(exponent_digits)
    if not (ok and i == n):
        return Fraction(int(mantissa)) if mantissa else Fraction(0)
    m = int(mantissa)
    if m == 0:
        return Fraction(0)
    power = exponent - point_digits
    if len(str(m)) + power > 6000:
        value = INF
    elif len(str(m)) + power < -6000:
        value = Fraction(0)
    else:
        value = m * Fraction(10) ** power
    return -value if negative else value


def read_double(text):
    """The number read, as an extended value, then as a double; None beyond the double range."""
    v = dbl(ext(read_number(text)))
    return None if v in (INF, -INF) else v


# ---- text steps -----------------------------------------------------------------------------

def protect(s):
    return s.replace("E+", "EP").replace("E-", "EM")


def restore(s):
    return s.replace("EP", "E+").replace("EM", "E-")


def normalize(s):
    s = s.replace(" ", "")
    for old, new in (("++", "+"), ("+-", "-"), ("-+", "-"), ("--", "+")):
        while old in s:
            s = s.replace(old, new, 1)
    if s.startswith("+"):
        s = s[1:]
    return s


def rewrite(s, old, new):
    """A step's replacement and sign folding; None when together they leave the text as it
    was, so that the step would come again forever. A replacement that finds nothing is
    followed by the folding all the same (1+-2 becomes 1-2)."""
    if old in s and old != new:
        return normalize(s.replace(old, new, 1))
    folded = normalize(s)
    return None if folded == s else folded


def function_argument(name, text):
    copy = restore(text)
    if name not in copy:
        return ERROR
    rest = copy[copy.index(name) + len(name):]
    depth = 1
    for i, c in enumerate(rest):
        if c == "(":
            depth += 1
        if c == ")":
            depth -= 1
        if depth == 0:
            return rest[:i]
    return ERROR


def left_operand(op, text):
    copy = protect(text) if op in "+-" else restore(text)
    copy = normalize(copy)
    if op not in copy:
        return ERROR
    left = copy[:copy.index(op)]
    depth = 0
    for k in range(len(left), 0, -1):  # positions counted from 1
        c = left[k - 1]
        if c == ")":
            depth += 1
        if c == "(":
            depth -= 1
        if depth < 0:
            return left[k:]
        if c in "*/" and depth == 0:
            return left[k:]
        if c in "-+" and depth == 0 and k == 1:
            return left if op in "+-" else left[1:]
        if c in "-+" and depth == 0 and k > 1 and left[k - 2] != "E":
            return left[k:]
    return ERROR if depth != 0 else left


def right_operand(op, text):
    copy = protect(text) if op in "+-" else restore(text)
    if op not in copy:
        return ERROR
    right = copy[copy.index(op) + 1:]
    depth = 0
    for i in range(1, len(right) + 1):
        c = right[i - 1]
        if c == "(":
            depth += 1
        if c == ")":
            depth -= 1
        if depth < 0:
            return right[:i - 1]
        if c in "*/" and depth == 0:
            return right[:i - 1]
        if c in "-+" and depth == 0 and i > 1 and right[i - 2] != "E":
            return right[:i - 1]
    return right if depth == 0 else ERROR


# ---- arithmetic -----------------------------------------------------------------------------

def trunc(x):
    return Fraction(int(x))


def function_value(name, x):
    if name == "SIN(":
        return libm("sinl", x)
    if name == "COS(":
        return libm("cosl", x)
    if name == "ABS(":
        return abs(x)
    if name == "LOG(":
        if not x > 0:
            return None
        return ext(libm("logl", x) * ext(1 / libm("logl", Fraction(10))))
    if name == "LN(":
        if not x > 0:
            return None
        return libm("logl", x)
    if x >= 0 or x == trunc(x):
        return trunc(x)
    return ext(trunc(x) - 1)


def power(x, y):
    if x > 0:
        return libm("expl", ext(libm("logl", x) * y))
    if y != trunc(y):
        return None
    n = abs(y)
    if n <= 64:
        p = Fraction(1)
        for _ in range(int(n)):
            p = p * x if p not in (INF, -INF) else (p if x > 0 else -p)
            p = dbl(p)
    else:
        p = dbl(libm("powl", x, n))
    if y < 0:
        if p == 0:
            return INF
        return Fraction(0) if p in (INF, -INF) else ext(1 / p)
    return p


def operate(op, x, y):
    if op == "^":
        return power(x, y)
    if op == "/":
        return None if y == 0 else ext(x / y)
    if op == "*":
        return ext(x * y)
    if op == "-":
        return ext(x - y)
    return ext(x + y)


# ---- the evaluator --------------------------------------------------------------------------

def operand_values(l, r, depth, unprotect):
    """Both operands of a binary operator evaluated and read as numbers, left first;
    None where either fails."""
    if l == ERROR or r == ERROR:
        return None
    a = evaluate(l, depth + 1)
    if a == ERROR:
        return None
    b = evaluate(r, depth + 1)
    if b == ERROR:
        return None
    x, y = read_double(unprotect(a)), read_double(unprotect(b))
    if x is None or y is None:
        return None
    return x, y


def evaluate(text, depth=0):
    if depth > DEPTH_LIMIT or text == "":
        return ERROR
    s = protect(text)

    for name in ("SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("):
        while name in s:
            arg = function_argument(name, s)
            if arg == ERROR:
                return ERROR
            v = evaluate(arg, depth + 1)
            if v == ERROR:
                return ERROR
            x = read_double(v)
            if x is None:
                return ERROR
            y = function_value(name, x)
            if y is None or not finite_double(y):
                return ERROR
            t = protect("(" + number_text(y) + ")")
            s = rewrite(s, name + protect(arg) + ")", t)
            if s is None:
                return ERROR

    for op in "^/*":
        while op in s:
            l, r = left_operand(op, s), right_operand(op, s)
            xy = operand_values(l, r, depth, lambda v: v)
            if xy is None:
                return ERROR
            x, y = xy
            if op == "^" and x == 0:
                t = "(0)"
            else:
                z = operate(op, x, y)
                if z is None or not finite_double(z):
                    return ERROR
                t = protect("(" + number_text(z) + ")")
            s = rewrite(s, protect(l) + op + protect(r), t)
            if s is None:
                return ERROR

    while "(" in s:
        arg = function_argument("(", s)
        if arg == ERROR:
            return ERROR
        v = evaluate(arg, depth + 1)
        if v == ERROR:
            return ERROR
        s = rewrite(s, "(" + protect(arg) + ")", protect(v))
        if s is None:
            return ERROR

    for op in "-+":
        minus = op == "-"
        if minus and s.startswith("-"):
            s = "M" + s[1:]
        while op in s and s.index(op) > 0:
            l = left_operand(op, s)
            if minus and l.startswith("M"):
                l = "-" + l[1:]
            r = right_operand(op, s)
            xy = operand_values(l, r, depth, restore)
            if xy is None:
                return ERROR
            x, y = xy
            z = operate(op, x, y)
            if not finite_double(z):
                return ERROR
            t = protect(number_text(z))
            if minus and s.startswith("M"):
                s = "-" + s[1:]
            s = rewrite(s, protect(l) + op + protect(r), t)
            if s is None:
                return ERROR
            if minus and s.startswith("-"):
                s = "M" + s[1:]
        if minus and s.startswith("M"):
            s = "-" + s[1:]

    x = read_double(restore(s))
    return ERROR if x is None else number_text(x)


def component_result(formula, inputs):
    """The formula component's evaluation of one cycle."""
    s = formula
    for i in range(len(inputs) - 1, -1, -1):
        t = number_text(ext(Fraction(inputs[i])))
        while "E%d" % i in s:
            s = s.replace("E%d" % i, t, 1)
    return evaluate(normalize(s))


# ---- generated formulas ---------------------------------------------------------------------

def literal(rng):
    return rng.choice([
        str(rng.randint(0, 20)),
        "%d.%d" % (rng.randint(0, 99), rng.randint(0, 99)),
        "0.%03d" % rng.randint(0, 999),
        "%dE%d" % (rng.randint(1, 9), rng.randint(0, 5)),
        "%d.5E-%d" % (rng.randint(1, 9), rng.randint(1, 9)),
        "%dE+%d" % (rng.randint(1, 9), rng.randint(10, 300)),
        "PI", "2X",
    ])


def expression(rng, inputs, depth):
    if depth <= 0 or rng.random() < 0.25:
        if rng.random() < 0.55:
            return "E%d" % rng.randrange(inputs)
        return literal(rng)
    kind = rng.random()
    if kind < 0.2:
        return rng.choice(["SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("]) + expression(rng, inputs, depth - 1) + ")"
    if kind < 0.34:
        # Besides a sign, the letters the evaluator writes for signs: "M" for a leading minus
        # it hides, "P" and "M" after an "E" for the signs of an exponent.
        prefix = rng.choice(["-", "-", "+", "M", "M", "P", "E", "M-", "M+", "E-", "E+", "M--"])
        return prefix + expression(rng, inputs, depth - 1)
    if kind < 0.46:
        return "(" + expression(rng, inputs, depth - 1) + ")"
    op = rng.choice("+-*/^+-*/")
    blank = " " if rng.random() < 0.15 else ""
    return expression(rng, inputs, depth - 1) + blank + op + blank + expression(rng, inputs, depth - 1)


def input_value(rng):
    return rng.choice([
        0.0, 1.0, -1.0, 2.0, -3.0, 0.5, -2.5,
        float(rng.randint(-100, 100)),
        rng.uniform(-10, 10),
        rng.uniform(-1e6, 1e6),
        rng.choice([1e-5, -7.25e-3, 1.5e10, -2.75e15, 1e300]),
    ])


def junk(rng):
    alphabet = "0123456789.+-*/^()E EPMSINCOABLGT,X"
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 16)))


def cases():
    rng = random.Random(20240917)
    out = [
        ([0.0], "2+3*4"), ([0.0], "6*2/3"), ([0.0], "-2^2"), ([0.0], "2*3)"), ([0.0], "1/3*3"),
        ([-3.0], "E0^2"), ([-3.0], "TIME(E0)"), ([1.0, 2.0], "VALUE(E0-E1)"), ([0.0, 0.0, 0.0, 7.0], "1E3"),
        ([0.0], "SIN(COS(0))"), ([0.0], "(-2)^1025"), ([0.0], "(-1.0000001)^100001"), ([0.0], "4+M4-"),
        ([0.0], "1---2"), ([0.0], "(1---2)*2"), ([5.0, -3.0], "E0--E1"), ([5.0, 3.0], "E0---E1"),
        ([0.0], "M--(1)+2-8"), ([0.0], "M--(M(1))/-8+2-8"), ([0.0], "M+(2)+(7)-4"), ([0.0], "(M+(2)+(7)-4)*2"),
        ([5.0], "2*(M+(E0)+(7)-4)"), ([0.0], "M+(2)+7"),
        # Chains of thousands of steps.
        ([0.0], "1" + "*1" * 2499), ([0.0], "1" + "/1" * 2499),
    ]
    for _ in range(420):
        inputs = [input_value(rng) for _ in range(rng.randint(1, 4))]
        out.append((inputs, expression(rng, len(inputs), rng.randint(1, 5))))
    for _ in range(120):
        out.append(([input_value(rng) for _ in range(2)], junk(rng)))
    # A formula of its own may begin with the letter that hides a leading minus.
    for _ in range(200):
        inputs = [input_value(rng) for _ in range(rng.randint(1, 4))]
        lead = rng.choice(["M", "M-", "M+", "M--", "M-+"])
        out.append((inputs, lead + expression(rng, len(inputs), rng.randint(1, 5))))
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rows = cases()
    lines = "".join(" ".join(repr(v) for v in inputs) + ";" + formula + "\n" for inputs, formula in rows)
    probe = subprocess.run([sys.argv[1]], input=lines, capture_output=True, text=True, timeout=120, check=True)
    results = probe.stdout.split("\n")
    failures = 0
    errors = 0
    for (inputs, formula), got in zip(rows, results):
        expected = component_result(formula, inputs)
        errors += expected == ERROR
        if got != expected:
            failures += 1
            print("MISMATCH %r with inputs %r: program %r, model %r" % (formula, inputs, got, expected))
    if len(results) < len(rows):
        print("the probe answered %d of %d lines" % (len(results), len(rows)))
        return 1
    print("%d formulas (%d with error results), %d mismatches" % (len(rows), errors, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
