# embed_text(<target> <symbol> <file>): compiles <file> into <target> as the character array
# <symbol>. An edit of the file reconfigures and rebuilds.
function(embed_text target symbol file)
    get_filename_component(path ${file} ABSOLUTE)
    file(READ ${path} CONTENT)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
    file(CONFIGURE OUTPUT ${out} CONTENT
        "// Generated from ${file}.\nextern const char ${symbol}[];\nconst char ${symbol}[] = R\"EMBED(@CONTENT@)EMBED\";\n"
        @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    target_sources(${target} PRIVATE ${out})
endfunction()
