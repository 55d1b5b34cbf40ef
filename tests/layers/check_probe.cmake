# Builds one layer probe (cmake -DBUILD=... -DTARGET=... -DHEADER=... -DEXPECT=fails|builds -P):
# a probe expected to fail must fail because its header is not found, never for another reason.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "[.]" header_pattern "${HEADER}")
if(EXPECT STREQUAL "builds")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET}: ${HEADER} should be seen from here, but the build failed:\n${output}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "${TARGET}: ${HEADER} was found: the layer sees a folder it may not use")
elseif(NOT output MATCHES "${header_pattern}(: No such file or directory|' file not found)")
  message(FATAL_ERROR "${TARGET}: the build failed, but not for want of ${HEADER}:\n${output}")
endif()
