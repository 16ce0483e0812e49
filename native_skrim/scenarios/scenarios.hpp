#pragma once

// The 24 end-to-end tests; each passes by returning and fails at its first failing step.
namespace native_skrim {

// Perch lifecycle
void native_setup();
void native_stop_nonexistent();
void native_stop_all();

// Delivery and reply
void native_deliver();
void native_deliver_no_target();
void native_reply();
void native_deliver_with_both_args_backward_compat();

// Identity resolution of messaging commands
void native_deliver_without_from_arg_resolution_error();
void native_reply_without_my_id_resolution_error();
void native_send_without_from_resolution_error();
void native_reboot_without_id_resolution_error();

// Poll and spool delivery
void native_poll_and_deliver();
void native_spool_fallback();

// Listing and session recovery
void native_list_empty();
void native_list_one_default_terse();
void native_list_one_verbose_full();
void native_session_resume_empty();
void native_session_resume_skip_worker();
void native_cleanup_session_empty();

// Live commands
void native_live_commune_with_explicit_id();
void native_live_commune_without_self_id_resolution_error();
void native_live_psyche_download_without_self_id_resolution_error();
void native_live_signoff_with_true_as_first_arg();

// Deferred send
void deferred_send_does_not_wake_idle_poll();

}  // namespace native_skrim
