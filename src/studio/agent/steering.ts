// The status shown under a steering message, from its note and the run's liveness.
import type { AgentTextKey } from './texts';
import type { ChatMessage, SteeringNote } from './types';

export type SteerTone = 'waiting' | 'done' | 'next' | 'muted';

export interface SteerStatus {
  label: AgentTextKey;
  detail: AgentTextKey | null;
  tone: SteerTone;
}

export const LOCAL_OVERDUE_MS = 45_000;
export const IDLE_OVERDUE_MS = 30_000;

export interface SteerClock {
  now: number;
  runLive: boolean;
  /** When the run stopped being live (ms), or null while it is live. */
  idleSince: number | null;
}

export function findNote(message: ChatMessage, notes: readonly SteeringNote[]): SteeringNote | undefined {
  const steerId = message.metadata?.steer_id;
  if (typeof steerId === 'string') {
    const found = notes.find((n) => n.steer_id === steerId);
    if (found) return found;
  }
  return message.id === undefined ? undefined : notes.find((n) => n.message_id === message.id);
}

function overdue(note: SteeringNote, clock: SteerClock): boolean {
  const created = Date.parse(note.created_at);
  if (note.steer_id.startsWith('local-') && !Number.isNaN(created) && clock.now - created > LOCAL_OVERDUE_MS) return true;
  return !clock.runLive && clock.idleSince !== null && clock.now - clock.idleSince > IDLE_OVERDUE_MS;
}

export function steerStatus(note: SteeringNote, clock: SteerClock): SteerStatus {
  const resend: SteerStatus = { label: 'agent.steerNotApplied', detail: 'agent.steerNotAppliedResend', tone: 'muted' };
  if (note.status === 'pending' && overdue(note, clock)) return resend;
  if (note.steer_id.startsWith('local-')) return { label: 'agent.steerSending', detail: null, tone: 'waiting' };
  switch (note.status) {
    case 'pending':
      return { label: 'agent.steerPending', detail: 'agent.steerPendingDetail', tone: 'waiting' };
    case 'delivered':
      return { label: 'agent.steerDelivered', detail: 'agent.steerDeliveredDetail', tone: 'done' };
    case 'carried':
      return { label: 'agent.steerCarried', detail: 'agent.steerCarriedDetail', tone: 'next' };
    case 'followup':
      return { label: 'agent.steerFollowup', detail: 'agent.steerFollowupDetail', tone: 'done' };
    case 'dropped':
      if (note.reason === 'stopped') return { label: 'agent.steerNotApplied', detail: 'agent.steerNotAppliedStopped', tone: 'muted' };
      if (note.reason === 'cancelled') return { label: 'agent.steerNotApplied', detail: null, tone: 'muted' };
      return resend;
    default:
      return { label: 'agent.steerPending', detail: 'agent.steerPendingDetail', tone: 'waiting' };
  }
}
