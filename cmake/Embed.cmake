# vg_embed_text(OUTPUT_CPP INPUT NAMESPACE NAME)
# Generates a C++ source that defines `std::string_view NAMESPACE::NAME()` returning the bytes of
# INPUT (a UTF-8 text file), so data made at build time is compiled into the program.
function(vg_embed_text output input namespace name)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAMESPACE=${namespace} -DNAME=${name}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "Embedding ${input}")
endfunction()
