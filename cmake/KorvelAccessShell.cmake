# korvel_link_access_shell(<target>): links the access shell's whole object set into <target>.
#
# The access sites (shell/) make the panes of other object libraries: controllers and their dialogs, departments, employees, faces, the record transfer, the record pane
# frame, the query forms, the card numbers, and the data service under them all. A program part
# that hosts access sites (the two plug-ins, the tests of the shell and of every pane it makes)
# needs every one of these objects. An object library joins the set by being listed here, once;
# every target that calls this function follows.
function(korvel_link_access_shell target)
  set(objects
    AccessShell
    AccessDepartments
    AccessEmployees
    AccessGroups
    AccessFingerprints
    AccessFaces
    AccessControllers
    AccessDoorsSchedules
    AccessEmail
    AccessAlarms
    AccessLifts
    AccessConfigDialogs
    AccessTransfer
    RecordPaneFrame
    AccessQueryPanes
    AccessQuery
    AccessCards
    AccessCardPanes
    AccessService)
  # Object libraries linked directly put their objects into the target (linked transitively they
  # give only their include paths and libraries).
  target_link_libraries(${target} PRIVATE ${objects}
                        Communication Controller Harbix Pellogen Faxtrel Qt6::Core Qt6::Sql Qt6::Widgets)
endfunction()
