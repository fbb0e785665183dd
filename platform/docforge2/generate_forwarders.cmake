# Generates, from operations.list, the table of operation names (operations.h) and the
# forwarders (forwarders.S): each drv_pl_<Name> jumps through its slot, so the caller's
# arguments reach pl_<Name> exactly as given. With RECORDING the jump goes first through
# a common entry that saves the argument registers and asks pp_docforge2_check.
#   cmake -DLIST=... -DOUT_DIR=... -DRECORDING=ON|OFF -P generate_forwarders.cmake
file(STRINGS ${LIST} lines REGEX "^[A-Za-z]")
list(LENGTH lines count)

set(header "// Generated from operations.list.\n#pragma once\n#define PP_DOCFORGE2_COUNT ${count}\n")
string(APPEND header "static const char* const pp_docforge2_names[PP_DOCFORGE2_COUNT] = {\n")
foreach(name ${lines})
  string(APPEND header "  \"${name}\",\n")
endforeach()
string(APPEND header "};\n")
file(WRITE ${OUT_DIR}/operations.h "${header}")

set(asm "// Generated from operations.list.\n  .text\n")
set(index 0)
foreach(name ${lines})
  math(EXPR offset "${index} * 8")
  string(APPEND asm "  .globl drv_pl_${name}\n  .type drv_pl_${name}, @function\n  .p2align 4\n")
  if(RECORDING)
    string(APPEND asm "drv_pl_${name}:\n  movl $${index}, %r11d\n  jmp pp_docforge2_entry\n")
  else()
    string(APPEND asm "drv_pl_${name}:\n  jmp *pp_docforge2_slots+${offset}(%rip)\n")
  endif()
  string(APPEND asm "  .size drv_pl_${name}, .-drv_pl_${name}\n")
  math(EXPR index "${index} + 1")
endforeach()
if(RECORDING)
  # Saves the six integer and eight vector argument registers around the check; the
  # stack arguments stay where they are because the stack is restored before the jump.
  string(APPEND asm [=[
  .p2align 4
  .type pp_docforge2_entry, @function
pp_docforge2_entry:
  pushq %rbp
  movq %rsp, %rbp
  subq $208, %rsp
  movq %rdi, 0(%rsp)
  movq %rsi, 8(%rsp)
  movq %rdx, 16(%rsp)
  movq %rcx, 24(%rsp)
  movq %r8, 32(%rsp)
  movq %r9, 40(%rsp)
  movq %r11, 48(%rsp)
  movq %rax, 56(%rsp)
  movdqu %xmm0, 64(%rsp)
  movdqu %xmm1, 80(%rsp)
  movdqu %xmm2, 96(%rsp)
  movdqu %xmm3, 112(%rsp)
  movdqu %xmm4, 128(%rsp)
  movdqu %xmm5, 144(%rsp)
  movdqu %xmm6, 160(%rsp)
  movdqu %xmm7, 176(%rsp)
  movl %r11d, %edi
  call pp_docforge2_check
  testl %eax, %eax
  jnz 1f
  movq 0(%rsp), %rdi
  movq 8(%rsp), %rsi
  movq 16(%rsp), %rdx
  movq 24(%rsp), %rcx
  movq 32(%rsp), %r8
  movq 40(%rsp), %r9
  movq 48(%rsp), %r11
  movq 56(%rsp), %rax
  movdqu 64(%rsp), %xmm0
  movdqu 80(%rsp), %xmm1
  movdqu 96(%rsp), %xmm2
  movdqu 112(%rsp), %xmm3
  movdqu 128(%rsp), %xmm4
  movdqu 144(%rsp), %xmm5
  movdqu 160(%rsp), %xmm6
  movdqu 176(%rsp), %xmm7
  leave
  leaq pp_docforge2_slots(%rip), %r10
  jmp *(%r10,%r11,8)
1:
  leave
  ret
  .size pp_docforge2_entry, .-pp_docforge2_entry
]=])
endif()
string(APPEND asm "  .section .note.GNU-stack,\"\",@progbits\n")
file(WRITE ${OUT_DIR}/forwarders.S "${asm}")
