# The test presets give every test a home of its own under the build tree, the guard home. Tests
# keep to their temporary folders, so the guard home must stay empty: MODE "setup" empties it
# before the tests run, MODE "check" fails after them, naming whatever a test left there (in the
# user's real home, that would have been a file written outside the test's folder).
if(MODE STREQUAL "setup")
  file(REMOVE_RECURSE "${GUARD_HOME}")
  file(MAKE_DIRECTORY "${GUARD_HOME}")
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE written LIST_DIRECTORIES true "${GUARD_HOME}/*")
  if(written)
    list(JOIN written "\n  " listed)
    message(FATAL_ERROR "Tests wrote into the home folder:\n  ${listed}")
  endif()
else()
  message(FATAL_ERROR "MODE must be setup or check")
endif()
