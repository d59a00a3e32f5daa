export { CodeWorkspace, default } from './CodeWorkspace';
export type { CodeWorkspaceProps } from './CodeWorkspace';
export type { WorkspaceConversation } from './types';
