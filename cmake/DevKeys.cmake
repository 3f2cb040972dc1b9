# Development builds make their own signing key pair and dictionary key in the
# build folder; nothing secret is ever committed. A release build passes the
# real public key and dictionary key through the cache settings instead.
set(VELMORA_KEY_DIR ${CMAKE_BINARY_DIR}/dev-keys)
set(VELMORA_DEV_PRIVATE_KEY ${VELMORA_KEY_DIR}/signing-private.pem)
set(VELMORA_PINNED_KEY_SOURCE ${CMAKE_BINARY_DIR}/generated/pinned_public_key.cpp)
set(VELMORA_DICTIONARY_KEY_SOURCE ${CMAKE_BINARY_DIR}/generated/dictionary_key.cpp)

function(velmora_generate_keys)
  set(args --out ${VELMORA_KEY_DIR} --pinned-source ${VELMORA_PINNED_KEY_SOURCE}
           --dictionary-source ${VELMORA_DICTIONARY_KEY_SOURCE})
  if(VELMORA_PINNED_PUBLIC_KEY)
    list(APPEND args --public-key ${VELMORA_PINNED_PUBLIC_KEY})
  endif()
  if(VELMORA_DICTIONARY_KEY)
    list(APPEND args --dictionary-key ${VELMORA_DICTIONARY_KEY})
  endif()
  add_custom_command(
    OUTPUT ${VELMORA_PINNED_KEY_SOURCE} ${VELMORA_DICTIONARY_KEY_SOURCE}
    COMMAND velmora-keygen ${args}
    DEPENDS velmora-keygen ${VELMORA_PINNED_PUBLIC_KEY} ${VELMORA_DICTIONARY_KEY}
    COMMENT "Preparing build keys"
    VERBATIM)
  add_custom_target(velmora_keys DEPENDS ${VELMORA_PINNED_KEY_SOURCE} ${VELMORA_DICTIONARY_KEY_SOURCE})
endfunction()
