# The Debian package's tests, one STEP each:
#   build     runs cpack into SCRATCH and checks the package's name;
#   contents  unpacks it with dpkg -x and runs and reads what it holds;
#   lintian   checks it with lintian, which must report no error.
# The steps after build find the package where build left it.
cmake_minimum_required(VERSION 3.25)

# The tools below keep whatever they write in the scratch folder.
set(ENV{HOME} ${SCRATCH}/home)
set(ENV{XDG_CACHE_HOME} ${SCRATCH}/home/.cache)
set(ENV{XDG_CONFIG_HOME} ${SCRATCH}/home/.config)
set(ENV{XDG_DATA_HOME} ${SCRATCH}/home/.local/share)
set(ENV{XDG_STATE_HOME} ${SCRATCH}/home/.local/state)

execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(deb ${SCRATCH}/corvex_${VERSION}_${arch}.deb)

# run(OUT COMMAND...): runs COMMAND, fails the test unless it exits 0, sets OUT to its stdout.
function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE stdout
                  ERROR_VARIABLE stderr)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "'${command}' ended with ${status}:\n${stdout}${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(SEND_ERROR "${what} does not match '${pattern}':\n${text}")
  endif()
endfunction()

if(STEP STREQUAL "build")
  file(REMOVE_RECURSE ${SCRATCH})
  file(MAKE_DIRECTORY ${SCRATCH}/home)
  run(ignored ${CPACK} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${SCRATCH})
  file(GLOB made RELATIVE ${SCRATCH} ${SCRATCH}/*.deb)
  if(NOT EXISTS ${deb})
    message(FATAL_ERROR "cpack made '${made}', not corvex_${VERSION}_${arch}.deb")
  endif()
  run(fields ${DPKG} --field ${deb} Package Version Architecture Section Maintainer Depends)
  expect_match("${fields}" "Package: corvex\n" "The control fields")
  expect_match("${fields}" "Version: ${VERSION}\n" "The control fields")
  expect_match("${fields}" "Section: electronics\n" "The control fields")
  expect_match("${fields}" "Maintainer: [^<\n]+ <[^>\n]+@[^>\n]+>\n" "The control fields")
  # Computed from the executables' libraries.
  expect_match("${fields}" "Depends: [^\n]*libc6 \\(>=" "The control fields")
  if(WITH_GUI)
    expect_match("${fields}" "Depends: [^\n]*libqt6widgets6" "The control fields")
    expect_match("${fields}" "Depends: [^\n]*qt6-qpa-plugins" "The control fields")
  endif()

elseif(STEP STREQUAL "contents")
  set(root ${SCRATCH}/root)
  file(REMOVE_RECURSE ${root})
  run(ignored ${DPKG} -x ${deb} ${root})

  run(version ${root}/usr/bin/corvex-cli --version)
  expect_match("${version}" "^corvex-cli ${VERSION}\n$" "corvex-cli --version")
  run(help ${root}/usr/bin/corvex-board --help)
  expect_match("${help}" "^usage: corvex-board --port-dir DIR --com N" "corvex-board --help")

  set(programs corvex-cli corvex-board)
  if(WITH_GUI)
    list(APPEND programs corvex)
    run(help ${root}/usr/bin/corvex --help)
    set(desktop ${root}/usr/share/applications/corvex.desktop)
    run(ignored ${DESKTOP_FILE_VALIDATE} ${desktop})
    file(STRINGS ${desktop} entry)
    expect_match("${entry}" ";Exec=corvex;" "The desktop entry")
    expect_match("${entry}" ";Icon=corvex;" "The desktop entry")
    file(READ ${root}/usr/share/icons/hicolor/scalable/apps/corvex.svg icon)
    file(READ ${SOURCE_DIR}/src/gui/resources/corvex.svg artwork)
    if(NOT icon STREQUAL artwork)
      message(SEND_ERROR "The installed icon is not the window's artwork")
    endif()
  endif()
  foreach(program IN LISTS programs)
    if(NOT EXISTS ${root}/usr/bin/${program})
      message(SEND_ERROR "usr/bin/${program} is missing")
    endif()
    # Each page is its program's own help, with the options as its help gives them: every one
    # of them takes --port-dir.
    run(page gzip -dc ${root}/usr/share/man/man1/${program}.1.gz)
    string(TOUPPER ${program} title)
    expect_match("${page}" "\n\\.TH ${title} \"1\" \"[^\"]+\" \"${program} ${VERSION}\"" "${program}.1")
    expect_match("${page}" "\\\\fB\\\\-\\\\-port\\\\-dir\\\\fR" "${program}.1")
    # And it says how the program ends, what it takes from the environment, and its files.
    foreach(section "\"EXIT STATUS\"" ENVIRONMENT FILES)
      expect_match("${page}" "\n\\.SH ${section}\n" "${program}.1")
    endforeach()
    expect_match("${page}" "\n\\.B CORVEX_PORT_DIR\n" "${program}.1")
    if(program STREQUAL "corvex-board")
      expect_match("${page}" "\n\\.I DIR/COMn\\.lock\n" "${program}.1")
    else()
      foreach(file rfid-reader.log VELTA-report.txt VELTA-errors.csv VELTA-sample-no.txt)
        string(REPLACE "." "\\." file "${file}")
        expect_match("${page}" "\n\\.I ${file}\n" "${program}.1")
      endforeach()
    endif()
  endforeach()

  # corvex-cli's page holds the help of every command its --help lists, each under a heading
  # that is the command's synopsis, from its own help.
  run(page gzip -dc ${root}/usr/share/man/man1/corvex-cli.1.gz)
  run(help ${root}/usr/bin/corvex-cli --help)
  expect_match("${page}" "\n\\.SH COMMANDS\n" "corvex-cli.1")
  string(REGEX MATCH "\ncommands:\n.*\n\n" listing "${help}")
  string(REGEX MATCHALL "\n  [a-z][a-z-]*" commands "${listing}")
  if(NOT commands)
    message(SEND_ERROR "corvex-cli --help lists no commands:\n${help}")
  endif()
  foreach(command IN LISTS commands)
    string(STRIP "${command}" command)
    string(REPLACE "-" "\\\\-" heading "${command}")
    expect_match("${page}" "\n\\.SS \"${heading}[ \"]" "corvex-cli.1")
  endforeach()

  # bash-completion finds each program's completion under the program's name.
  set(completions ${root}/usr/share/bash-completion/completions)
  if(NOT EXISTS ${completions}/corvex-cli OR NOT IS_SYMLINK ${completions}/corvex-board)
    message(SEND_ERROR "The bash completion of corvex-cli or corvex-board is missing")
  else()
    file(READ_SYMLINK ${completions}/corvex-board target)
    if(NOT target STREQUAL "corvex-cli")
      message(SEND_ERROR "corvex-board's completion leads to '${target}', not corvex-cli's")
    endif()
  endif()

  set(doc ${root}/usr/share/doc/corvex)
  foreach(file copyright changelog.gz README.md udev/60-corvex-board.rules)
    if(NOT EXISTS ${doc}/${file})
      message(SEND_ERROR "usr/share/doc/corvex/${file} is missing")
    endif()
  endforeach()
  run(changelog gzip -dc ${doc}/changelog.gz)
  expect_match("${changelog}" "^corvex \\(${VERSION}\\) " "The changelog's first line")
  # Every example, as it is in the source tree.
  file(GLOB_RECURSE examples RELATIVE ${SOURCE_DIR}/examples ${SOURCE_DIR}/examples/*)
  file(GLOB_RECURSE installed RELATIVE ${doc}/examples ${doc}/examples/*)
  list(SORT examples)
  list(SORT installed)
  if(NOT examples STREQUAL installed)
    message(SEND_ERROR "The package's examples are not the source tree's:\n"
                       "${installed}\nfor\n${examples}")
  endif()

elseif(STEP STREQUAL "lintian")
  execute_process(COMMAND ${LINTIAN} --fail-on error --tag-display-limit 0 ${deb}
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
  message("${report}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lintian found errors in the package")
  endif()

else()
  message(FATAL_ERROR "STEP must be build, contents or lintian")
endif()
