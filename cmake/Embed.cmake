# Puts a file into an object library's read-only data without turning it into a C array:
# an assembler stub .incbin's the bytes and brackets them with two symbols,
#   extern "C" const unsigned char <symbol>[]  and  <symbol>_end[].
# The stub depends on the file, so a changed asset re-assembles only that stub.
function(dorvatak_embed target symbol file)
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/embed/${symbol}.S")
  file(CONFIGURE OUTPUT "${stub}" CONTENT
"    .section .rodata.${symbol},\"a\",@progbits
    .global ${symbol}
    .global ${symbol}_end
    .balign 64
${symbol}:
    .incbin \"${file}\"
${symbol}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
" @ONLY)
  set_source_files_properties("${stub}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${stub}")
endfunction()
