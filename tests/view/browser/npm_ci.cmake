# Installs the browser tests' packages, as the lock file pins them, into the build tree.
#   cmake -DNPM=npm -DSOURCE=<dir of package.json> -DTARGET=<dir> -P npm_ci.cmake
file(MAKE_DIRECTORY ${TARGET})
foreach(file package.json package-lock.json)
  configure_file(${SOURCE}/${file} ${TARGET}/${file} COPYONLY)
endforeach()
if(EXISTS ${TARGET}/node_modules/playwright-core/package.json AND
   ${TARGET}/node_modules/.package-lock.json IS_NEWER_THAN ${SOURCE}/package-lock.json)
  message("playwright-core is installed")
  return()
endif()
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts
  WORKING_DIRECTORY ${TARGET} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci failed (${status}): the browser tests need playwright-core from the npm registry")
endif()
