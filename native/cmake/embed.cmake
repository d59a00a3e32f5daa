# korvel_embed(TARGET SYMBOL FILE): links FILE's bytes into TARGET as
#   extern "C" const unsigned char SYMBOL[]; extern "C" const unsigned char SYMBOL_end[];
# through an assembler .incbin, so large files cost the compiler nothing.
# core/embedded.hpp gives a std::string_view over such a pair.
function(korvel_embed target symbol file)
  get_filename_component(abs ${file} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/embed_${symbol}.S)
  file(WRITE ${out}.in
"  .section .rodata
  .global ${symbol}
  .global ${symbol}_end
  .balign 16
${symbol}:
  .incbin \"${abs}\"
${symbol}_end:
  .byte 0
  .section .note.GNU-stack,\"\",@progbits
")
  configure_file(${out}.in ${out} COPYONLY)
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${abs})
  target_sources(${target} PRIVATE ${out})
endfunction()

# korvel_pack_assets(OUT BUNDLE QUALITY COMMENT FILES...): compresses the web bundle
# folder BUNDLE (whose files are FILES) into the asset table OUT, text assets at
# brotli QUALITY.
function(korvel_pack_assets out bundle quality comment)
  add_custom_command(
    OUTPUT ${out}
    COMMAND korvel-embed-assets ${bundle} ${out} --text-quality ${quality}
    DEPENDS korvel-embed-assets ${ARGN}
    COMMENT "${comment}"
    VERBATIM)
endfunction()
