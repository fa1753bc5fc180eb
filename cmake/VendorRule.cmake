# The vendor identifier as four hex digits (lower case for udev, upper case for modaliases), and
# the udev rule made from it: the package installs the rule and krm2468-tool prints it.
math(EXPR krm_vendor_value "${KRM_VENDOR_ID}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" krm_vendor_hex "${krm_vendor_value}")
string(TOLOWER "${krm_vendor_hex}" krm_vendor_hex)
string(LENGTH "${krm_vendor_hex}" krm_vendor_length)
while(krm_vendor_length LESS 4)
    string(PREPEND krm_vendor_hex "0")
    string(LENGTH "${krm_vendor_hex}" krm_vendor_length)
endwhile()
set(KRM_VENDOR_HEX ${krm_vendor_hex})
string(TOUPPER "${krm_vendor_hex}" KRM_VENDOR_HEX_UPPER)
set(KRM_UDEV_RULE_FILE ${PROJECT_BINARY_DIR}/packaging/70-krm2468.rules)
configure_file(${PROJECT_SOURCE_DIR}/packaging/70-krm2468.rules.in ${KRM_UDEV_RULE_FILE} @ONLY)
