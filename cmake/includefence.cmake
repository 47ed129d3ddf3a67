# Refuses an include that climbs out of its folder ("../x.h", "a/../../b.h", <../x.h>): files
# name what they include from a layer's include root, so that the layers' fence holds.
# Run as: cmake -DROOT=<source folder> [-DSTAMP=<file to touch>] -P includefence.cmake
set(found "")
foreach(top src tests bench tools)
  file(GLOB_RECURSE files ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(line ${lines})
      file(RELATIVE_PATH where ${ROOT} ${file})
      string(STRIP "${line}" line)
      list(APPEND found "${where}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " shown)
  message(FATAL_ERROR "Includes that climb out of their folder (name the file from the include "
                      "root, e.g. \"state/pagecursor.h\"):\n  ${shown}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
