# cmake -DGZIP=<gzip> -DSOURCE=<file> -DOUTPUT=<file.gz> -P Gzip.cmake: compresses SOURCE into
# OUTPUT with the most compression and without the file's name and time in the header (-n),
# so that the same file always gives the same bytes.
execute_process(COMMAND "${GZIP}" -9nc INPUT_FILE "${SOURCE}" OUTPUT_FILE "${OUTPUT}"
                COMMAND_ERROR_IS_FATAL ANY)
