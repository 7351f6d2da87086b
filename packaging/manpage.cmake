# Writes the man page of tarven-cli from its own --help text, so the page can
# never disagree with the program. Called as
#   cmake -DCLI=<tarven-cli> -DOUT=<file.1> -DVERSION=<x.y.z> -P manpage.cmake
execute_process(COMMAND "${CLI}" --help OUTPUT_VARIABLE help ERROR_VARIABLE help_err RESULT_VARIABLE rc)
if(NOT help)
  set(help "${help_err}")
endif()
if(NOT help)
  message(FATAL_ERROR "tarven-cli --help printed nothing (exit ${rc})")
endif()
# roff: backslashes doubled, lines that start with . or ' protected.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TIMESTAMP today "%Y-%m-%d" UTC)
file(WRITE "${OUT}" ".TH TARVEN-CLI 1 \"${today}\" \"tarven ${VERSION}\" \"User Commands\"
.SH NAME
tarven-cli \\- image-quality measurements of medical images from the command line
.SH SYNOPSIS
.B tarven-cli
.I COMMAND FILE
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
The measurements of the TARVEN windows without a window: DICOM tag table and
summary, display rendering, ROI statistics, the MTF of a slit image, the
Wiener spectrum and further image-quality analyses, with an anonymised copy.
The text below is the program's own
.BR --help .
.SH OPTIONS
.nf
${help}
.fi
.SH EXIT STATUS
0 done, 1 the command failed (the message on standard error), 2 the command
line is wrong.
.SH SEE ALSO
.BR tarven (1)
and /usr/share/doc/tarven/README.md
")
