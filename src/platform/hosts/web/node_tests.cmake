# The unit tests of the browser build, run under node.
#
# They see the real file system and throw, like the native tests. Every
# program runs as one test, leaving out the checks of text captured from the
# standard streams, which node's streams do not let a test capture: those
# stay with the native build.

# The program tests start the runner through a shell: a script runs the
# runner's module under node.
set(KADRIX_HEADLESS_COMMAND ${CMAKE_BINARY_DIR}/kadrix-headless)
file(WRITE ${CMAKE_BINARY_DIR}/kadrix-headless
  "#!/bin/sh\nexec node \"$(dirname \"$0\")/kadrix-headless.js\" \"$@\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/kadrix-headless
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

# The checks node cannot run, by test program: those that read what the
# program printed, those that measure child processes, and the full disk
# that a file size limit stands in for.
set(KADRIX_NATIVE_ONLY_TESTS_kadrix_platform_tests
  Console.EchoHandsPrintedTextToTheTerminalAsUtf8
  Console.ErrorsGoToTheConsoleAndTheTerminalsErrorStream)
set(KADRIX_NATIVE_ONLY_TESTS_kadrix_shell_tests
  InFreshDirectory.ResumeWithoutSuspendFileSaysSoAndAsksForAName
  InFreshDirectory.TheEnglishMessagesReachTheTerminalAsTheConsoleShowsThem
  InFreshDirectory.AGraphicsFailureShowsTheErrorWaitsForAKeyAndEndsWithOne
  */Usage.ShowsHowToStartAndEndsWithStatusZero/*)
set(KADRIX_NATIVE_ONLY_TESTS_kadrix_tools_tests
  KeyboardPlay.SixHoursOfPlayKeepNoMoreMemoryThanOneMinute
  HeadlessDump.APictureCutShortByAFullDiskLeavesTheOldOne
  RecordingFiles.ARecordingThatCannotBeWrittenIsSaidAndTheGameGoesOn
  RecordingFiles.F9SaysAgainWhyTheRecordingCouldNotBeMade
  RecordingFiles.F9WritesTheGameSoFarAndItsReplayStopsThere
  Replay/ReplayOfAnExit.*)
set(KADRIX_NATIVE_ONLY_TESTS_kadrix_round_tests
  Checks.*
  Checks/*)
set(KADRIX_NATIVE_ONLY_TESTS_kadrix_files_tests
  RankingFile.AFailedWriteKeepsTheOldFileAndSaysSo
  SuspendDialog.ASaveThatCannotBeWrittenSaysSoKeepsTheOldFileAndPlaysOn
  SuspendFile.NoFileSaysThereIsNoSuspendDataAndChangesNothing)

# Test files node cannot run at all: one stands in for the C library's
# system calls (Linux's own), one plays games as other users in processes of
# their own.
set(KADRIX_NATIVE_ONLY_TEST_FILES files/replace_test.cpp files/file_safety_test.cpp)

# Takes the native-only test files out of the list named `files`.
function(kadrix_leave_out_native_only files)
  set(kept)
  foreach(file ${${files}})
    set(native_only FALSE)
    foreach(left_out ${KADRIX_NATIVE_ONLY_TEST_FILES})
      string(FIND "${file}" "/${left_out}" at)
      if(NOT at EQUAL -1)
        set(native_only TRUE)
      endif()
    endforeach()
    if(NOT native_only)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${files} ${kept} PARENT_SCOPE)
endfunction()

set(KADRIX_NODE_TEST_STUBS ${CMAKE_CURRENT_LIST_DIR}/node_test_stubs.cpp)

# Registers test program `target` to run under node.
function(kadrix_node_test target)
  target_sources(${target} PRIVATE ${KADRIX_NODE_TEST_STUBS})
  target_link_options(${target} PRIVATE
    -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node
    -sWASM_ASYNC_COMPILATION=0)
  set(filter "")
  if(KADRIX_NATIVE_ONLY_TESTS_${target})
    string(REPLACE ";" ":" left_out "${KADRIX_NATIVE_ONLY_TESTS_${target}}")
    set(filter --gtest_filter=-${left_out})
  endif()
  add_test(NAME node.${target} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR}
    $<TARGET_FILE:${target}> ${filter})
  set_tests_properties(node.${target} PROPERTIES TIMEOUT 600 LABELS node)
endfunction()
