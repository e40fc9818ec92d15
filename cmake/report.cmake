# The four certificate templates are installed into every competition from one ZIP archive,
# "ZIP_Urkunden", packed at build time from the readable templates below resources/templates.
find_program(PISTO_ZIP_TOOL zip REQUIRED)
set(PISTO_CERT_DIR ${CMAKE_SOURCE_DIR}/resources/templates)
set(PISTO_CERT_FILES
  "Urkunden/Teilnehmerurkunde.fr3"
  "Urkunden/Urkunde DIN A4 Einzeldisziplin.fr3"
  "Urkunden/Urkunde DIN A4 Mehrkampf.fr3"
  "Urkunden/Urkunde DIN A5.fr3")
set(PISTO_CERT_DEPENDS "")
foreach(f ${PISTO_CERT_FILES})
  list(APPEND PISTO_CERT_DEPENDS "${PISTO_CERT_DIR}/${f}")
endforeach()
set(PISTO_TEMPLATES_GEN ${CMAKE_BINARY_DIR}/generated/templates)
set(PISTO_CERT_ZIP ${PISTO_TEMPLATES_GEN}/ZIP_Urkunden.zip)
add_custom_command(
  OUTPUT ${PISTO_CERT_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PISTO_TEMPLATES_GEN}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PISTO_CERT_ZIP}
  # -X: no extra file attributes, -D: no folder entries; the entries keep their "Urkunden/" path.
  COMMAND ${PISTO_ZIP_TOOL} -q -X -D ${PISTO_CERT_ZIP} ${PISTO_CERT_FILES}
  WORKING_DIRECTORY ${PISTO_CERT_DIR}
  DEPENDS ${PISTO_CERT_DEPENDS}
  COMMENT "Packing the certificate templates into ZIP_Urkunden.zip"
  VERBATIM)
add_custom_target(pisto_cert_zip DEPENDS ${PISTO_CERT_ZIP})
add_dependencies(pistocore pisto_cert_zip)
qt_add_resources(pistocore pisto_report_templates PREFIX "/templates" BASE ${PISTO_TEMPLATES_GEN}
  FILES ${PISTO_CERT_ZIP})
