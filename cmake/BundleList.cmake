# The signed list of the program folder's files, which the program checks at
# every start. A development build signs with its generated key; a release
# build passes the publisher's key.
set(VELMORA_BUNDLE_SIGNING_KEY "" CACHE FILEPATH
    "Private key that signs bundle-integrity.json; empty: the build's development key")
set(bundle_key ${VELMORA_BUNDLE_SIGNING_KEY})
if(NOT bundle_key)
  set(bundle_key ${VELMORA_DEV_PRIVATE_KEY})
endif()
get_property(bundle_assets GLOBAL PROPERTY VELMORA_ASSET_OUTPUTS)
set(bundle_out ${VELMORA_PROGRAM_DIR}/bundle-integrity.json)
add_custom_command(
  OUTPUT ${bundle_out}
  COMMAND velmora-bundle --root ${VELMORA_PROGRAM_DIR} --key ${bundle_key} --out ${bundle_out}
          $<TARGET_FILE_NAME:velmora> $<TARGET_FILE_NAME:velmora_app> assets data
  DEPENDS velmora-bundle velmora velmora_app velmora_keys ${bundle_assets}
          ${VELMORA_PROGRAM_DIR}/data/autocomplete.cdb ${VELMORA_PROGRAM_DIR}/data/autocomplete-data.json
  COMMENT "Signing the list of the program's files"
  VERBATIM)
add_custom_target(velmora_bundle_list ALL DEPENDS ${bundle_out})
