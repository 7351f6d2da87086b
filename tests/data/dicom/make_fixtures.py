"""Fixtures for the decoder tests, made at run time from pydicom's corpus.

  multiframe SRC OUT N        -> OUT: SRC's frame repeated N times, frame k
                                 (from 0) with k * 100 added to every value
  j2k SRC OUT                 -> OUT: SRC's pixels as lossless JPEG 2000
                                 (opj_compress), encapsulated by pydicom
  codestream SRC OUT          -> OUT: the first fragment of SRC's pixel data
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import pydicom
from pydicom.encaps import encapsulate, generate_pixel_data_frame
from pydicom.uid import ExplicitVRLittleEndian, JPEG2000Lossless


def save(ds, out):
    ds.is_implicit_VR = False
    ds.is_little_endian = True
    ds.save_as(out, write_like_original=False)


def native(path):
    ds = pydicom.dcmread(path)
    dtype = np.dtype(("<" if ds.file_meta.TransferSyntaxUID != "1.2.840.10008.1.2.2" else ">")
                     + ("i" if ds.PixelRepresentation else "u") + str(ds.BitsAllocated // 8))
    frame = np.frombuffer(ds.PixelData, dtype=dtype)[: ds.Rows * ds.Columns].reshape(ds.Rows, ds.Columns)
    return ds, frame


def multiframe(src, out, n):
    ds, frame = native(src)
    frames = [(frame.astype(np.int64) + 100 * k).astype(frame.dtype.newbyteorder("<")) for k in range(n)]
    ds.NumberOfFrames = n
    ds.PixelData = b"".join(f.tobytes() for f in frames)
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    save(ds, out)


def j2k(src, out):
    ds, frame = native(src)
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "in.rawl")
        frame.astype(frame.dtype.newbyteorder("<")).tofile(raw)
        code = os.path.join(tmp, "out.j2k")
        sign = "s" if ds.PixelRepresentation else "u"
        subprocess.run(["opj_compress", "-i", raw, "-o", code, "-F",
                        f"{ds.Columns},{ds.Rows},1,{ds.BitsStored},{sign}"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(code, "rb") as f:
            data = f.read()
    ds.PixelData = encapsulate([data])
    ds["PixelData"].VR = "OB"
    ds["PixelData"].is_undefined_length = True
    ds.file_meta.TransferSyntaxUID = JPEG2000Lossless
    save(ds, out)


def codestream(src, out):
    ds = pydicom.dcmread(src)
    frame = next(generate_pixel_data_frame(ds.PixelData, 1))
    with open(out, "wb") as f:
        f.write(frame)


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "multiframe":
        multiframe(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif cmd == "j2k":
        j2k(sys.argv[2], sys.argv[3])
    elif cmd == "codestream":
        codestream(sys.argv[2], sys.argv[3])
