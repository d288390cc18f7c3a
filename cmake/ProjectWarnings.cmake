# Warnings as errors on the project's own code only; JUCE is compiled in its own target.
function(project_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
