// Canvas data: the live artwork (never cached) and the waiting proposals, re-read when a
// generation ends; approve, discard and apply-to-related with their toasts.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState } from 'react';
import { toast } from 'sonner';
import { api, apiPath, seg } from '../../lib/api';
import { useStudioGame, useStudioGeneration } from '../StudioProvider';
import type { StudioText } from '../layout/texts';
import { canvasErrorKey, relatedOffer, type ApproveAnswer, type Proposal, type RelatedOffer } from './canvasRules';
import { useLiveArtwork } from './useLiveArtwork';
import { canvasErrorText } from './canvasTexts';

interface ProposalsAnswer {
  proposals?: Proposal[];
  failures?: { path: string; code?: string | null }[];
}

/** The error text of a failed Canvas request: its answer's "code", else "error"; no answer at all reads as unreachable. */
function failureText(tx: StudioText, error: unknown): string {
  const response = (error as { response?: { data?: { code?: unknown; error?: unknown } } } | null)?.response;
  const raw = response?.data?.code ?? response?.data?.error ?? 'error';
  return canvasErrorText(tx, canvasErrorKey(typeof raw === 'string' ? raw : 'error', !!response));
}

export function useCanvas(tx: StudioText) {
  const { currentGame } = useStudioGame();
  const { isGenerating } = useStudioGeneration();
  const gameId = currentGame?.id ?? null;
  const live = useLiveArtwork();
  const proposals = useQuery({
    queryKey: ['canvas-proposals', gameId],
    queryFn: () => api.get<ProposalsAnswer>(apiPath`/games/${seg.id(gameId)}/canvas-proposals/`, { timeout: 20_000 }),
    enabled: gameId !== null,
    gcTime: 0,
    staleTime: 0,
    refetchOnWindowFocus: false,
  });
  const items = live.items;
  const waiting = useMemo(() => proposals.data?.proposals ?? [], [proposals.data]);
  const [busy, setBusy] = useState<string | null>(null);
  const [offer, setOffer] = useState<RelatedOffer | null>(null);
  const [applying, setApplying] = useState(false);

  // A finished generation may have staged new images.
  const wasGenerating = useRef(isGenerating);
  useEffect(() => {
    if (wasGenerating.current && !isGenerating) void proposals.refetch();
    wasGenerating.current = isGenerating;
  }, [isGenerating, proposals]);

  const refresh = () => {
    void live.refetch();
    void proposals.refetch();
  };

  const approve = async (proposal: Proposal) => {
    setBusy(proposal.path);
    try {
      const answer = await api.post<ApproveAnswer>(
        apiPath`/games/${seg.id(gameId)}/canvas-approve/`,
        { asset_path: proposal.path },
        { timeout: 60_000 },
      );
      toast.success(
        typeof answer.version === 'number'
          ? tx('canvas.saved', 'Saved to your game as version {{version}}.', { version: answer.version })
          : tx('canvas.savedPlain', 'Saved to your game.'),
      );
      if (Array.isArray(answer.warnings) && answer.warnings.length > 0)
        toast(tx('canvas.savedWarning', 'Your change was saved, but your game may still show the old version until the next build.'));
      const next = relatedOffer(proposal, answer, items, waiting);
      if (next) setOffer(next);
      refresh();
    } catch (error) {
      toast.error(failureText(tx, error));
      void proposals.refetch();
    } finally {
      setBusy(null);
    }
  };

  const discard = async (proposal: Proposal) => {
    setBusy(proposal.path);
    try {
      await api.post(apiPath`/games/${seg.id(gameId)}/canvas-discard/`, { asset_path: proposal.path }, { timeout: 30_000 });
    } catch (error) {
      toast.error(failureText(tx, error));
    } finally {
      setBusy(null);
      void proposals.refetch();
    }
  };

  const applyRelated = async () => {
    if (!offer) return;
    setApplying(true);
    try {
      const answer = await api.post<{ results?: { status?: string }[] }>(
        apiPath`/games/${seg.id(gameId)}/canvas-cascade/`,
        { asset_path: offer.path, change: offer.change, targets: offer.picked, style_reference: offer.path },
        { timeout: 600_000 },
      );
      const results = answer.results ?? [];
      const failed = results.filter((r) => r.status === 'failed' || r.status === 'error').length;
      if (failed > 0)
        toast(
          tx('canvas.someFailed', "Some of them couldn't be made ({{failed}} of {{total}}). The rest are waiting for your OK.", {
            failed,
            total: results.length,
          }),
        );
      setOffer(null);
    } catch (error) {
      toast.error(failureText(tx, error));
    } finally {
      setApplying(false);
      void proposals.refetch();
    }
  };

  return {
    gameId,
    pixelArt: currentGame?.game_type === '2d_pixel_art',
    isGenerating,
    loading: live.loading,
    failed: live.failed,
    items,
    waiting,
    failures: proposals.data?.failures ?? [],
    busy,
    offer,
    setOffer,
    applying,
    refresh,
    approve,
    discard,
    applyRelated,
  };
}
