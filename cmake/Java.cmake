# The Java layer of the bridge: the classes qelt.zelvo.Zelvo (the natives
# of the library and the static methods it calls back) and
# qelt.vorlan.QelException, built into zelvo.jar and installed under
# share/java with the Java example.
file(GLOB_RECURSE ZELVO_JAVA_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/zelvo/jni/java/*.java)
set(ZELVO_JAR ${PROJECT_BINARY_DIR}/zelvo.jar)
set(_zelvo_jar_classes ${PROJECT_BINARY_DIR}/java/classes)
add_custom_command(OUTPUT ${ZELVO_JAR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_zelvo_jar_classes}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_zelvo_jar_classes}
  COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -Xlint:all -Werror --release 17 -d ${_zelvo_jar_classes}
          ${ZELVO_JAVA_SOURCES}
  COMMAND ${Java_JAR_EXECUTABLE} --create --file ${ZELVO_JAR} -C ${_zelvo_jar_classes} .
  DEPENDS ${ZELVO_JAVA_SOURCES}
  COMMENT "Building zelvo.jar")
add_custom_target(zelvo_jar ALL DEPENDS ${ZELVO_JAR})
install(FILES ${ZELVO_JAR} DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/examples/java/SolveLpMip.java
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT Development)
