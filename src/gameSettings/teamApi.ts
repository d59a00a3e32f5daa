// Collaborators, the invite link and the invitations people answer.
import { api } from '../lib/api';
import { apiPath, seg } from '../lib/api/apiPath';

export interface Collaborator {
  id: number;
  user: { id: number; username: string; profile_picture: string | null };
  created_at: string;
  is_online: boolean;
}

export interface PendingInvitation {
  id: number;
  email: string;
  created_at: string;
  expires_at: string;
}

export interface CollaborationStatus {
  is_owner: boolean;
  owner: { username: string; profile_picture: string | null };
  owner_is_online: boolean;
  collaborators: Collaborator[];
  pending_invitations: PendingInvitation[];
}

export interface InviteLink {
  url: string;
  is_active: boolean;
}

export interface Invitation {
  game_name: string;
  invited_by_username: string;
  status: string;
}

export const collaborationKey = (gameId: number) => ['collaboration-status', gameId] as const;
export const inviteLinkKey = (gameId: number) => ['invite-link', gameId] as const;

export const fetchCollaboration = (gameId: number) => api.get<CollaborationStatus>(apiPath`/games/${seg.id(gameId)}/collaboration-status/`);
export const inviteByEmail = (gameId: number, email: string) =>
  api.post(apiPath`/games/${seg.id(gameId)}/collaborators/invite/`, { email, role: 'editor' });
export const removeCollaborator = (gameId: number, userId: number) =>
  api.delete(apiPath`/games/${seg.id(gameId)}/collaborators/${seg.id(userId)}/`);
export const fetchInviteLink = (gameId: number) => api.get<InviteLink>(apiPath`/games/${seg.id(gameId)}/invite-link/`);
export const setInviteLink = (gameId: number, isActive: boolean) =>
  api.post<InviteLink>(apiPath`/games/${seg.id(gameId)}/invite-link/`, { is_active: isActive });

// Tokens come from the address: apiPath checks and encodes each one, and a refused
// token fails locally as "not found" without a request (a rejection, never a throw).
export const fetchInvitation = async (token: string) => api.get<Invitation>(apiPath`/games/invitations/${seg.token(token)}/`);
export const acceptInvitation = async (token: string) =>
  api.post<{ game_id: number }>(apiPath`/games/invitations/${seg.token(token)}/accept/`, {});
export const declineInvitation = async (token: string) => api.post(apiPath`/games/invitations/${seg.token(token)}/decline/`, {});
export const acceptInviteLink = async (token: string) =>
  api.post<{ game_id: number }>(apiPath`/games/invite-links/${seg.token(token)}/accept/`, {});
