#!/usr/bin/env python3
"""Reads an exported result back with standard tools and prints it as JSON rows.

    leer_exportacion.py FICHERO coma|puntoycoma|coma-bom|puntoycoma-bom|xlsx|xlsx-anchos

CSV goes through Python's csv module; a workbook is unzipped and its sheet read as XML.
Numbers come back as the text Excel would show for them; dates as their serial number.
The -bom forms require the UTF-8 byte-order mark and read past it; the others read
it as part of the first field. xlsx-anchos prints each column's width, in characters.
"""
import csv
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}

# A cell may hold any length; the module's default limit is for protection, not format.
csv.field_size_limit(sys.maxsize)


def texto(t):
    """Characters XML cannot carry are written _xHHHH_ in a workbook (ST_Xstring)."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), t or "")


def leer_csv(ruta, separador, bom):
    with open(ruta, "rb") as f:
        if (f.read(3) == b"\xef\xbb\xbf") != bom:
            sys.exit("la marca de orden de bytes no es la esperada")
    with open(ruta, newline="", encoding="utf-8-sig" if bom else "utf-8") as f:
        return [fila for fila in csv.reader(f, delimiter=separador, strict=True)]


def anchos_xlsx(ruta):
    with zipfile.ZipFile(ruta) as libro:
        hoja = ET.fromstring(libro.read("xl/worksheets/sheet1.xml"))
        anchos = []
        cols = hoja.find("m:cols", NS)
        for col in (cols.findall("m:col", NS) if cols is not None else []):
            for _ in range(int(col.get("min")), int(col.get("max")) + 1):
                anchos.append(float(col.get("width")))
        return anchos


def columna(referencia):
    letras = re.match(r"[A-Z]+", referencia).group(0)
    n = 0
    for letra in letras:
        n = n * 26 + (ord(letra) - 64)
    return n - 1


def leer_xlsx(ruta):
    with zipfile.ZipFile(ruta) as libro:
        compartidas = []
        if "xl/sharedStrings.xml" in libro.namelist():
            raiz = ET.fromstring(libro.read("xl/sharedStrings.xml"))
            for si in raiz.findall("m:si", NS):
                compartidas.append("".join(texto(t.text) for t in si.iter("{%s}t" % NS["m"])))
        hoja = ET.fromstring(libro.read("xl/worksheets/sheet1.xml"))
        filas = []
        for fila in hoja.find("m:sheetData", NS).findall("m:row", NS):
            valores = {}
            for celda in fila.findall("m:c", NS):
                tipo = celda.get("t")
                if tipo == "s":
                    valor = compartidas[int(celda.find("m:v", NS).text)]
                elif tipo == "inlineStr":
                    valor = "".join(texto(t.text) for t in celda.iter("{%s}t" % NS["m"]))
                else:
                    v = celda.find("m:v", NS)
                    valor = ("n:" if tipo is None else "") + texto(v.text if v is not None else "")
                valores[columna(celda.get("r"))] = valor
            ancho = max(valores) + 1 if valores else 0
            filas.append([valores.get(i, "") for i in range(ancho)])
        return filas


def main():
    ruta, forma = sys.argv[1], sys.argv[2]
    if forma == "xlsx":
        filas = leer_xlsx(ruta)
    elif forma == "xlsx-anchos":
        filas = anchos_xlsx(ruta)
    else:
        bom = forma.endswith("-bom")
        filas = leer_csv(ruta, "," if forma.startswith("coma") else ";", bom)
    json.dump(filas, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
